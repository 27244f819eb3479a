// The built liborlenta_plugin.so as the application meets it: opened with dlopen
// in a process of its own, its exported set, SONAME and record layouts checked.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "orlenta/orlenta_api.h"
#include "support/build_dirs.h"

namespace {

const std::string kLibraryPath = std::string(moravin::test::binaryDir()) + "/bin/lib/liborlenta_plugin.so";

// ExportsExactlyItsInterface compares for equality, so a new export must be added here, and a
// symbol that leaks out fails the test as much as a missing one.
const std::set<std::string> kExports = {
    "native_add", "CreateSolarDate", "InitCalendarLogicDt", "Build", "GotoToday", "GotoPreviousPage",
    "GotoNextPage", "GotoSpecifiedDate", "GotoTodayOffset", "GetContentRows", "GetContentColumns",
    "GetContentItem", "GetCalendarWeekByColumns", "GetWeekNumberCount", "GetWeekNumberItemWithIndex",
    "GetContentDate", "GetToday", "IsTodayInBoard", "ConverterLunarWithDate", "Check24SekkiWithDate",
    "CheckFestivalSolarWithLang", "CheckFestivalLunarWithLang", "GetDispMonth", "SetDispMonth", "GetMaxRow",
    "SetMaxRow", "GetPassedWeeks", "SetPassedWeeks", "GetStartDayOfWeek", "SetStartDayOfWeek",
    "GetStartWeekNumber", "SetStartWeekNumber", "GetHideBreakDay", "SetHideBreakDay", "GetShowMonthInterval",
    "SetShowMonthInterval", "GetShowBreakDayOfWeek", "SetShowBreakDayOfWeek", "GetWeekNumberCalcType",
    "SetWeekNumberCalcType", "SetBreakDayOfWeek", "IsBreakDayOfWeek", "GetConfigKey",
    "orlenta_plugin_get_type", "orlenta_plugin_register_with_registrar"};

// The records cross the interface by value: exact sizes, int32 fields in order.
static_assert(sizeof(CCalendarSolarDate) == 16 && offsetof(CCalendarSolarDate, dayOfWeek) == 12);
// Five int32 fields put isLeap at 4 * 4 = 16. Under the usual 64-bit Linux calling conventions,
// records above 16 bytes come back through memory and smaller ones in registers, so a size that
// differs between caller and library garbles the result.
static_assert(sizeof(CCalendarLunarDate) == 20 && offsetof(CCalendarLunarDate, isLeap) == 16);
static_assert(sizeof(tagCalendarItem) == 32 && offsetof(tagCalendarItem, weekNumber) == 16 &&
              offsetof(tagCalendarItem, type) == 28);
static_assert(sizeof(CCalendarWeekNumberItem) == 12 && offsetof(CCalendarWeekNumberItem, rowSpan) == 8);

// Defined symbols of the file's dynamic symbol table (what dlsym can reach).
std::set<std::string> DynamicSymbols(const std::vector<char>& file) {
  std::set<std::string> names;
  // A file that is too short or not 64-bit ELF gives an empty set, which then fails against
  // kExports.
  if (file.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return names;
  // Returns an all-zero header when the entry lies beyond the file; its type 0 is SHT_NULL, so the
  // loop below passes over it.
  const auto section = [&](size_t index) {
    Elf64_Shdr s{};
    const size_t at = header.e_shoff + index * sizeof(Elf64_Shdr);
    if (at + sizeof s <= file.size()) std::memcpy(&s, file.data() + at, sizeof s);
    return s;
  };
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr dynsym = section(i);
    if (dynsym.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr strings = section(dynsym.sh_link);
    for (size_t at = dynsym.sh_offset; at + sizeof(Elf64_Sym) <= dynsym.sh_offset + dynsym.sh_size &&
                                       at + sizeof(Elf64_Sym) <= file.size();
         at += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, file.data() + at, sizeof sym);
      // SHN_UNDEF marks symbols the library imports, and name offset 0 an unnamed entry such as
      // the reserved first one.
      if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0) continue;
      const size_t name = strings.sh_offset + sym.st_name;
      // strnlen stops at the end of the file when a name has no terminator.
      if (name < file.size()) names.insert(std::string(file.data() + name, strnlen(file.data() + name, file.size() - name)));
    }
  }
  return names;
}

// Runs in the child: every problem is one line on fd; the exit status counts them.
int CheckLoadedLibrary(int fd) {
  int problems = 0;
  const auto fail = [&](const std::string& what) {
    ++problems;
    const std::string line = what + "\n";
    (void)!write(fd, line.data(), line.size());
  };
  // RTLD_NOW resolves the library's function references at once, so an unresolved one fails here
  // and not at a later call.
  void* byPath = dlopen(kLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!byPath) {
    fail(std::string("dlopen by path: ") + dlerror());
    return problems;
  }
  // The application opens it again by its SONAME and must reach the same object.
  void* bySoname = dlopen("liborlenta_plugin.so", RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD loads nothing: it gives null if the name is not loaded yet, which also differs
  // from byPath.
  if (bySoname != byPath) fail("dlopen by SONAME did not find the loaded library");

  for (const std::string& name : kExports) {
    if (!dlsym(byPath, name.c_str())) fail("missing symbol " + name);
  }
  // Beyond this point the addresses are called, and a null one would crash the child.
  if (problems > 0) return problems;

  const auto fn = [&](const char* name) { return dlsym(byPath, name); };
  // dlsym returns bare addresses, so nothing checks these signatures; each must match the
  // library's own.
  const auto rows = reinterpret_cast<int32_t (*)()>(fn("GetContentRows"));
  const auto columns = reinterpret_cast<int32_t (*)()>(fn("GetContentColumns"));
  const auto item = reinterpret_cast<tagCalendarItem (*)(int32_t, int32_t)>(fn("GetContentItem"));
  const auto create = reinterpret_cast<CCalendarSolarDate (*)(int32_t, int32_t, int32_t, int32_t)>(fn("CreateSolarDate"));
  const auto init = reinterpret_cast<int32_t (*)(int32_t)>(fn("InitCalendarLogicDt"));
  const auto label = reinterpret_cast<CCalendarWeekNumberItem (*)(int32_t)>(fn("GetWeekNumberItemWithIndex"));
  const auto lunar = reinterpret_cast<CCalendarLunarDate (*)(CCalendarSolarDate)>(fn("ConverterLunarWithDate"));
  const auto key = reinterpret_cast<char* (*)()>(fn("GetConfigKey"));
  const auto add = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(fn("native_add"));

  // Right after loading: an engine object, but no page yet.
  if (rows() != 0 || columns() != 0) fail("a page exists before the first build");
  const tagCalendarItem none = item(0, 0);
  if (none.weekNumber != -1 || none.type != 1 || none.year != 0 || none.column != 0) fail("default cell differs");
  if (add(20, 22) != 42) fail("native_add");

  // 30 February with weekday 9 is no real date, so this shows that the call packs its arguments
  // unchanged, without normalising them or working out a weekday.
  const CCalendarSolarDate d = create(2024, 2, 30, 9);
  if (d.year != 2024 || d.month != 2 || d.day != 30 || d.dayOfWeek != 9) fail("16-byte solar date garbled");

  char* text = key();
  if (!text || std::strcmp(text, "1-5-1-1-1-0-1-1-(0-0-0-0-0-1-1)-1") != 0) fail("option key");
  // The caller owns the returned text and releases it with free, after the comparison has read it.
  std::free(text);

  if (init(1) != 1) fail("InitCalendarLogicDt answer");
  if (rows() != 5 || columns() != 7) fail("today's page is not 5 x 7");
  // Rows and columns count from 0, so this is the last of the 5 x 7 cells; it must carry its own
  // position.
  const tagCalendarItem last = item(4, 6);
  if (last.row != 4 || last.column != 6 || last.type < 1 || last.type > 7) fail("32-byte cell garbled");
  const CCalendarWeekNumberItem first = label(0);
  if (first.startWeek < 1 || first.startWeek > 53 || first.rowSpan < 1) fail("12-byte label garbled");
  const CCalendarWeekNumberItem outside = label(-1);
  if (outside.startWeek != 0 || outside.endWeek != 0 || outside.rowSpan != 0) fail("label outside the page");

  const CCalendarLunarDate newYear = lunar(create(2024, 2, 10, 6));
  if (newYear.year != 2024 || newYear.month != 1 || newYear.day != 1 || newYear.reserved != 0 || newYear.isLeap != 0) {
    fail("20-byte lunar date garbled: " + std::to_string(newYear.year) + "-" + std::to_string(newYear.month) + "-" +
         std::to_string(newYear.day));
  }
  return problems;
}

}  // namespace

TEST(EngineLibrary, ExportsExactlyItsInterface) {
  std::ifstream in(kLibraryPath, std::ios::binary);
  ASSERT_TRUE(in) << kLibraryPath << " is not built";
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(DynamicSymbols(file), kExports);
}

// The library is opened in a forked child, so a crash in it or state it leaves behind can't reach
// the other tests. The child writes its findings to a pipe; the parent reads them to the end, then
// checks the exit status.
TEST(EngineLibrary, LoadsBySonameInItsOwnProcess) {
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(channel[0]);
    const int devNull = open("/dev/null", O_WRONLY);  // the page dumps
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
    // _exit leaves without running the test program's exit handlers or flushing its copied
    // buffers. The cap matters because only the low 8 bits of a status survive: 256 problems would
    // read as 0.
    _exit(std::min(CheckLoadedLibrary(channel[1]), 100));
  }
  // read reports the end only when every write end is closed, so keeping this one open would hang
  // the loop below.
  close(channel[1]);
  std::string report;
  char buffer[512];
  // The pipe is drained before waitpid, since a child blocked on a full pipe would never exit.
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  close(channel[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child crashed: " << report;
  EXPECT_EQ(WEXITSTATUS(status), 0) << report;
}
