// The binding over the engine library as built: opened by its SONAME or its path, the
// same loaded object either way, a missing library named in the error and retried, and
// real answers for pages, lunar dates, solar terms and festivals.
#include "orlenta/orlenta_library.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "orlenta/orlenta.h"
#include "support/temp_home.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

const std::string kBuiltLibrary = std::string(moravin::test::binaryDir()) + "/bin/lib/liborlenta_plugin.so";

std::unique_ptr<OrlentaSymbols> builtLibrary() {
  return std::make_unique<OrlentaLibrary>(std::vector<std::string>{kBuiltLibrary});
}

// The launcher has linked the engine before the application opens it by its SONAME;
// the binding must reach that same object (one engine, one set of caches).
TEST(OrlentaLibrary, OpensTheEngineBySonameAndReachesTheLoadedObject) {
  void* launcherCopy = dlopen(kBuiltLibrary.c_str(), RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(launcherCopy, nullptr) << dlerror();
  OrlentaLibrary library;  // the program's lib/ folder, else the loader's search by name
  std::string error;
  void* bySoname = library.lookup("GetConfigKey", error);
  ASSERT_NE(bySoname, nullptr) << error;
  EXPECT_EQ(dlsym(launcherCopy, "GetConfigKey"), bySoname);
}

TEST(OrlentaLibrary, AMissingLibraryIsNamedAndTriedAgainAtTheNextCall) {
  test::TempHome home;
  const std::filesystem::path place = home.home() / "liborlenta_plugin.so";
  Orlenta binding(std::make_unique<OrlentaLibrary>(std::vector<std::string>{place.string()}));
  try {
    binding.initCalendarLogicDt(Orlenta::kLanguageChs);
    FAIL() << "no library, no engine";
  } catch (const OrlentaError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("liborlenta_plugin.so"), std::string::npos) << what;
    EXPECT_NE(what.find("No such file"), std::string::npos) << "carries the loader's message: " << what;
  }
  // The library appears: the next call opens it. (A copy is a second engine object; this
  // binding is its only user.)
  std::filesystem::copy_file(kBuiltLibrary, place);
  EXPECT_NO_THROW(binding.initCalendarLogicDt(Orlenta::kLanguageChs));
  EXPECT_GT(binding.getContentRows(), 0);
}

TEST(OrlentaLibrary, AMissingExportIsNamed) {
  OrlentaLibrary library(std::vector<std::string>{kBuiltLibrary});
  std::string error;
  EXPECT_EQ(library.lookup("NoSuchExport", error), nullptr);
  EXPECT_NE(error.find("NoSuchExport"), std::string::npos) << error;
}

class OrlentaEngine : public ::testing::Test {
 protected:
  Orlenta binding_{builtLibrary()};
};

TEST_F(OrlentaEngine, BuildsTodaysMonthPage) {
  binding_.initCalendarLogicDt(Orlenta::kLanguageChs);
  binding_.setShowMonthInterval(false);
  binding_.setDispMonth(3);
  binding_.setStartDayOfWeek(1);
  const Orlenta::Page page = binding_.readPage(0);
  ASSERT_GE(page.rows, 4);
  ASSERT_EQ(page.columns, 7);
  ASSERT_EQ(page.cells.size(), static_cast<std::size_t>(page.rows * 7));
  ASSERT_EQ(page.weekNumbers.size(), static_cast<std::size_t>(page.rows));

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(page.date.year, local.tm_year + 1900);
  EXPECT_EQ(page.date.month, local.tm_mon + 1);
  EXPECT_EQ(page.date.day, local.tm_mday);
  int todays = 0;
  for (const ZqcCellRaw& cell : page.cells) {
    if (cell.type == 4 || cell.type == 6) {
      ++todays;
      EXPECT_EQ(cell.day, local.tm_mday);
    }
  }
  EXPECT_EQ(todays, 1);
  EXPECT_EQ(binding_.getCalendarWeekByColumns(0), 1) << "Monday first";
  EXPECT_EQ(binding_.getCalendarWeekByColumns(6), 0);
}

TEST_F(OrlentaEngine, OptionKeyFollowsTheOptions) {
  binding_.initCalendarLogicDt(Orlenta::kLanguageChs);
  const std::string before = binding_.getConfigKey();
  binding_.setMaxRow(7);
  const std::string after = binding_.getConfigKey();
  EXPECT_NE(before, after);
  EXPECT_NE(after.find('('), std::string::npos);
  binding_.setMaxRow(5);
}

TEST_F(OrlentaEngine, ConvertsDatesAndFindsTermsAndFestivals) {
  binding_.initCalendarLogicDt(Orlenta::kLanguageChs);
  struct Lunar {
    const char* name;
    int y, m, d, w;
    const char* key;
  };
  const Lunar kLunar[] = {
      {"lunar new year 2024", 2024, 2, 10, 6, "2024-01-01:0"},
      {"first day of the leap second month 2023", 2023, 3, 22, 3, "2023-02-01:1"},
      {"last day of 2023's twelfth month", 2024, 2, 9, 5, "2023-12-30:0"},
  };
  for (const Lunar& c : kLunar) {
    SCOPED_TRACE(c.name);
    const ZqcLunarDateRaw lunar = binding_.converterLunarWithDate(binding_.createSolarDate(c.y, c.m, c.d, c.w));
    char key[32];
    std::snprintf(key, sizeof key, "%04d-%02d-%02d:%d", lunar.year, lunar.month, lunar.day, lunar.isLeap);
    EXPECT_STREQ(key, c.key);
  }
  EXPECT_EQ(binding_.check24SekkiWithDate(binding_.createSolarDate(2024, 2, 4, 0)), 2) << "start of spring";
  EXPECT_EQ(binding_.check24SekkiWithDate(binding_.createSolarDate(2024, 2, 5, 1)), -1);
  EXPECT_EQ(binding_.checkFestivalSolarWithLang(Orlenta::kLanguageChs, binding_.createSolarDate(2024, 10, 1, 2)), 2004);
  EXPECT_EQ(binding_.checkFestivalLunarWithLang(Orlenta::kLanguageChs, binding_.createSolarDate(2024, 2, 10, 6)),
            20000);
  EXPECT_EQ(binding_.checkFestivalSolarWithLang(Orlenta::kLanguageUsa, binding_.createSolarDate(2024, 7, 4, 4)), 4000);
}

}  // namespace
}  // namespace moravin
