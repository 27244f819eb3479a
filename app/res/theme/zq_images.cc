/*
 * Turns an image key into an asset path and an asset path into a place on disk. getImgPath looks
 * the key up in a constant table and joins directory, base name and extension; resolve then puts
 * such a path under assetRoot, which is either the directory given to setAssetRoot or "data"
 * beside the executable. The only state that changes is that override, shared by assetRoot and
 * setAssetRoot. None of these steps checks that a file exists.
 */
#include "res/theme/zq_images.h"

#include <system_error>

#include "res/theme/theme_service.h"

namespace moravin {
namespace {

constexpr std::string_view kImageDir = "assets/images/";

// Base names are written out because they do not follow from the keys by one rule: "syncIPhone" is
// sync_iphone and "loadingEmptyCd" is loading_empty_countdown. They carry no extension, since
// getImgPath appends it, and each row needs at least one.
const std::vector<ZQImages::Entry>& imageTable() {
  static const std::vector<ZQImages::Entry> kTable{
      {"appLogo", {"app_logo"}},
      {"tabHome", {"tab_home"}},
      {"tabHomeAct", {"tab_home_act"}},
      {"tabNote", {"tab_note"}},
      {"tabNoteAct", {"tab_note_act"}},
      {"tabReminder", {"tab_reminder"}},
      {"tabReminderAct", {"tab_reminder_act"}},
      {"tabCountDown", {"tab_countdown"}},
      {"tabCountDownAct", {"tab_countdown_act"}},
      {"tabPhone", {"tab_phone"}},
      {"tabSetting", {"tab_setting"}},
      {"defaultHeader", {"default_header"}},
      {"loadingEmpty", {"loading_empty"}},
      {"loadingEmptyCd", {"loading_empty_countdown"}},
      {"loadingEmptyNotify", {"loading_empty_notify"}},
      {"loadingEmptySearch", {"loading_empty_search"}},
      {"loadingEmptyNote", {"loading_empty_note"}},
      {"arrowRightH", {"arrow_right_h"}},
      {"floatAdd", {"float_add"}},
      {"calendarBan", {"calendar_ban"}},
      {"calendarXiu", {"calendar_xiu"}},
      {"iconClose", {"icon_close"}},
      {"iconGoogle", {"icon_google"}},
      {"iconWechat", {"icon_wechat"}},
      {"iconColor", {"icon_color"}},
      {"iconColorSquare", {"icon_color_square"}},
      {"iconBan", {"icon_ban"}},
      {"iconStar", {"icon_star"}},
      {"iconuAccount", {"iconu_account"}},
      {"iconuTheme", {"iconu_theme"}},
      {"iconuCalendar", {"iconu_calendar"}},
      {"iconuCell", {"iconu_cell"}},
      {"iconuOtherSetting", {"iconu_other_setting"}},
      {"iconuMulti", {"iconu_multi"}},
      {"iconuAbout", {"iconu_about"}},
      {"iconvSetting", {"iconv_setting"}},
      {"iconvDelete", {"iconv_delete"}},
      {"iconvMonthSelect", {"iconv_month_select"}},
      {"iconvSortUp", {"iconv_sort_up"}},
      {"iconvSortDown", {"iconv_sort_down"}},
      {"iconvCloud", {"iconv_cloud"}},
      {"iconvCloudBorder", {"iconv_cloud_border"}},
      {"iconvCloudq", {"iconv_cloudq"}},
      {"iconvCloudSync", {"iconv_cloud_sync"}},
      {"iconvHome", {"iconv_home"}},
      {"iconvList", {"iconv_list"}},
      {"iconvList2", {"iconv_list2"}},
      {"iconvArrowBack", {"iconv_arrow_back"}},
      {"iconvArrowForward", {"iconv_arrow_forward"}},
      {"iconvCalendar", {"iconv_calendar"}},
      {"iconvSearch", {"iconv_search"}},
      {"iconvMenuSetting", {"iconv_menu_setting"}},
      {"iconvSubAccount", {"iconv_subaccount"}},
      {"iconvSubAccountAdd", {"iconv_subaccount_add"}},
      {"iconvThemeCheck", {"iconv_theme_check"}},
      {"iconvRepeat", {"iconv_repeat"}},
      {"iconvNotify", {"iconv_notify"}},
      {"iconvCountdown", {"iconv_countdown"}},
      {"iconvSubs", {"iconv_subs"}},
      {"iconvSelect", {"iconv_select"}},
      {"iconvColor", {"iconv_color"}},
      {"iconvCloth", {"iconv_cloth"}},
      {"iconvHistory", {"iconv_history"}},
      {"iconeRepeat", {"icone_repeat"}},
      {"iconeClock", {"icone_clock"}},
      {"iconeSet", {"icone_set"}},
      {"iconeWechat", {"icone_wechat"}},
      {"iconeLabel", {"icone_label"}},
      {"bgcdCustom", {"bgcd_custom"}},
      {"bgcdBirthday", {"bgcd_birthday"}},
      {"bgcdMemorial", {"bgcd_memorial"}},
      {"bgcdFestival", {"bgcd_festival"}},
      {"bgcdExam", {"bgcd_exam"}},
      {"bgcdwCustom", {"bgcdw_custom"}},
      {"bgcdwBirthday", {"bgcdw_birthday"}},
      {"bgcdwMemorial", {"bgcdw_memorial"}},
      {"bgcdwFestival", {"bgcdw_festival"}},
      {"bgcdwExam", {"bgcdw_exam"}},
      {"syncMac", {"sync_mac"}},
      {"syncIPhone", {"sync_iphone"}},
      {"syncIPad", {"sync_ipad"}},
      {"syncWindows", {"sync_windows"}},
      {"syncAndroid", {"sync_android"}},
      {"syncPad", {"sync_pad"}},
      {"syncLinux", {"sync_linux"}},
  };
  return kTable;
}

// One mutable path behind a function, created on first use. An empty path means that no override
// is set. Access is not synchronised.
std::filesystem::path& rootOverride() {
  static std::filesystem::path root;
  return root;
}

// Follows the link Linux keeps to the running executable, so the result does not depend on the
// directory the program was started from. The error_code overloads report failure without
// throwing.
std::filesystem::path programDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, the working directory stands in; if that fails too, the path is
  // empty and assetRoot becomes the relative path "data".
  return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

}  // namespace

std::string_view ZQImages::extension(ImageFormat format) {
  switch (format) {
    case ImageFormat::jpg: return "jpg";
    case ImageFormat::gif: return "gif";
    case ImageFormat::webp: return "webp";
    case ImageFormat::svg: return "svg";
    // png leaves the switch and shares the final return with any value outside the enumeration, so
    // the result is never empty. Having no default label lets compilers warn about a format added
    // without a case.
    case ImageFormat::png: break;
  }
  return "png";
}

std::span<const ZQImages::Entry> ZQImages::entries() { return imageTable(); }

// Reads the dark mode at each call, so a path obtained before a theme switch is not updated; the
// overload it calls does not touch ThemeService.
std::string ZQImages::getImgPath(std::string_view key, ImageFormat format) {
  return getImgPath(key, format, ThemeService::getInstance().isDarkMode());
}

std::string ZQImages::getImgPath(std::string_view key, ImageFormat format, bool dark) {
  for (const Entry& e : imageTable()) {
    if (e.key != key) continue;
    // A key with a single base name uses it in both modes: "tabHome" as png gives
    // "assets/images/tab_home.png" whether dark is true or false.
    const std::string_view base = (dark && e.baseNames.size() > 1) ? e.baseNames[1] : e.baseNames[0];
    std::string path(kImageDir);
    path.append(base).append(".").append(extension(format));
    return path;
  }
  // resolve answers this empty text with an empty path, so an unknown key stays recognisable
  // through both calls.
  return {};
}

// Without an override the executable's location is looked up anew on every call.
std::filesystem::path ZQImages::assetRoot() {
  if (!rootOverride().empty()) return rootOverride();
  return programDir() / "data";
}

// Takes effect for later resolve calls only; an empty path restores the default location.
void ZQImages::setAssetRoot(std::filesystem::path root) { rootOverride() = std::move(root); }

std::filesystem::path ZQImages::resolve(std::string_view assetPath) {
  if (assetPath.empty()) return {};
  // Normalising is purely textual and moves any ".." that cannot be cancelled to the front, so
  // testing the first element is enough: "assets/../../x" becomes "../x" and is refused, while
  // "assets/a/../b" becomes "assets/b" and passes. Symbolic links are not followed.
  const std::filesystem::path relative = std::filesystem::path(assetPath).lexically_normal();
  // Asset paths come from our own tables, but a path that climbs out of the bundle or is
  // absolute is refused rather than read.
  if (relative.is_absolute() || relative.empty() || *relative.begin() == "..") return {};
  // Appending an absolute path with this operator would discard the root, so the test has to come
  // first. The asset path already begins with "assets/", so the root must be the directory that
  // contains "assets".
  return assetRoot() / relative;
}

}  // namespace moravin
