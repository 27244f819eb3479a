/*
 * Reads the offered package from JSON and works out its display version and build. fromJson reads
 * the plain members through two helpers with one contract, then derives the other two from the
 * version text. toJson leaves the derived pair out, since reading the version again restores it.
 */
#include "services/launch/model/upgrade_info.h"

#include <glib.h>

#include <charconv>

namespace moravin {
namespace {

// Versions are short; a longer text is outside input that deserves no regex time.
constexpr std::size_t kMaxVersionLength = 256;

// True means nothing is wrong, not that a value was found: an absent or null member leaves `out`
// untouched, so the caller's default survives.
bool readText(const nlohmann::ordered_json& json, const char* key, std::string& out) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

bool readInteger(const nlohmann::ordered_json& json, const char* key, std::int64_t& out) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return true;
  // The unsigned test catches numbers such as 9223372036854775808, which get<std::int64_t>() would
  // turn negative.
  if (!it->is_number_integer() || (it->is_number_unsigned() && !std::in_range<std::int64_t>(it->get<std::uint64_t>()))) {
    return false;
  }
  out = it->get<std::int64_t>();
  return true;
}

}  // namespace

std::int64_t UpgradeInfo::parseBuild(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return 0;
  const auto last = text.find_last_not_of(" \t");
  const std::string_view digits = text.substr(first, last - first + 1);
  std::int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole trimmed text must be consumed: " 57 " gives 57, but "57a" gives 0.
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return 0;
  return value;
}

void UpgradeInfo::deriveFromVersion(std::string_view version, std::optional<std::string>& displayVersion,
                                    std::optional<std::int64_t>& build) {
  displayVersion.reset();
  build.reset();
  if (version.empty() || version.size() > kMaxVersionLength) return;
  // GRegex needs valid UTF-8, and this call also refuses a NUL byte, at which matching on c_str()
  // would stop.
  if (!g_utf8_validate_len(version.data(), version.size(), nullptr)) return;
  // ASCII digits only ([0-9], not \d, which would also take other scripts' digits);
  // the separators are any single character.
  static GRegex* const pattern = g_regex_new("([0-9]+).([0-9]+).([0-9]+).([0-9]+)", G_REGEX_OPTIMIZE,
                                             static_cast<GRegexMatchFlags>(0), nullptr);
  // A string_view need not end in NUL, and `match` refers to this copy until it is freed.
  const std::string text(version);
  GMatchInfo* match = nullptr;
  if (g_regex_match(pattern, text.c_str(), static_cast<GRegexMatchFlags>(0), &match)) {
    auto group = [match](int n) {
      gchar* g = g_match_info_fetch(match, n);
      std::string s = g != nullptr ? g : "";
      g_free(g);
      return s;
    };
    displayVersion = group(1) + "." + group(2) + "." + group(3);
    build = parseBuild(group(4));
  }
  // GLib sets `match` even when nothing matched, so it is freed on both paths.
  g_match_info_free(match);
}

std::optional<UpgradeInfo> UpgradeInfo::fromJson(const nlohmann::ordered_json& json) {
  if (!json.is_object()) return std::nullopt;
  UpgradeInfo info;
  if (!readText(json, "version", info.version) || !readText(json, "url", info.url) ||
      !readText(json, "md5", info.md5) || !readText(json, "hint", info.hint) ||
      !readInteger(json, "silent", info.silent) || !readInteger(json, "force", info.force)) {
    return std::nullopt;
  }
  deriveFromVersion(info.version, info.displayVersion, info.build);
  return info;
}

nlohmann::ordered_json UpgradeInfo::toJson() const {
  return {{"version", version}, {"url", url}, {"md5", md5}, {"hint", hint}, {"silent", silent}, {"force", force}};
}

}  // namespace moravin
