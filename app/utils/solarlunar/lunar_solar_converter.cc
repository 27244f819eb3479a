/*
 * Maps dates both ways by counting days from a lunar new year. solarToLunar picks the last new
 * year in kSolar11 that is not after the date, then walks that year's month lengths in
 * kLunarMonthDays; lunarToSolar adds the same lengths up from the same new year. Day counts go
 * through solarToInt, and lunarToSolar returns to a date through solarFromInt. The two tables
 * share one index, the year minus 1887, so they must stay in step, and both conversions check the
 * year before they index.
 */
#include "utils/solarlunar/lunar_solar_converter.h"

#include <array>

#include "utils/solarlunar/calendar_arith.h"

namespace moravin {

namespace {

constexpr int kBaseYear = 1887;

// Taking 2025 as an example, 54446 is 6 * 8192 + 5294: the leap month follows month 6, and the 13
// low bits start 1, 0, 1, so the first three months have 30, 29 and 30 days.
constexpr std::array<int, LunarSolarConverter::kTableSize> kLunarMonthDays = {
    1887,  // base year
    5780, 5802, 19157, 2742, 50359, 1198, 2646, 46378,  // 1888-1895
    7466, 3412, 30122, 5482, 67949, 2396, 5294, 43597,  // 1896-1903
    6732, 6954, 36181, 2772, 4954, 18781, 2396, 54427,  // 1904-1911
    5274, 6730, 47781, 5800, 6868, 21210, 4790, 59703,  // 1912-1919
    2350, 5270, 46667, 3402, 3496, 38325, 1388, 4782,  // 1920-1927
    18735, 2350, 52374, 6804, 7498, 44457, 2906, 1388,  // 1928-1935
    29294, 4700, 63789, 6442, 6804, 56138, 5802, 2772,  // 1936-1943
    38235, 1210, 4698, 22827, 5418, 63125, 3476, 5802,  // 1944-1951
    43701, 2484, 5302, 27223, 2646, 70954, 7466, 3412,  // 1952-1959
    54698, 5482, 2412, 38062, 5294, 2636, 32038, 6954,  // 1960-1967
    60245, 2772, 4826, 43357, 2394, 5274, 39501, 6730,  // 1968-1975
    72357, 5800, 5844, 53978, 4790, 2358, 38039, 5270,  // 1976-1983
    87627, 3402, 3496, 54708, 5484, 4782, 43311, 2350,  // 1984-1991
    3222, 27978, 7498, 68965, 2904, 5484, 45677, 4700,  // 1992-1999
    6444, 39573, 6804, 6986, 19285, 2772, 62811, 1210,  // 2000-2007
    4698, 47403, 5418, 5780, 38570, 5546, 76469, 2420,  // 2008-2015
    5302, 51799, 2646, 5414, 36501, 3412, 5546, 18869,  // 2016-2023
    2412, 54446, 5276, 6732, 48422, 6822, 2900, 28010,  // 2024-2031
    4826, 92509, 2394, 5274, 55883, 6730, 6820, 47956,  // 2032-2039
    5812, 2778, 18779, 2358, 62615, 5270, 5450, 46757,  // 2040-2047
    3492, 5556, 27318, 4718, 67887, 2350, 3222, 52554,  // 2048-2055
    7498, 3428, 38252, 5468, 4700, 31022, 6444, 64149,  // 2056-2063
    6804, 6986, 43861, 2772, 5338, 35421, 2650, 70955,  // 2064-2071
    5418, 5780, 54954, 5546, 2740, 38074, 5302, 2646,  // 2072-2079
    29991, 3366, 61011, 3412, 5546, 43445, 2412, 5294,  // 2080-2087
    35406, 6732, 72998, 6820, 6996, 52586, 2778, 2396,  // 2088-2095
    38045, 5274, 6698, 23333, 6820, 64338, 5812, 2746,  // 2096-2103
    43355, 2358, 5270, 39499, 5450, 79525, 3492, 5548,  // 2104-2111
};

// For 2025, 1036861 is 2025 * 512 + 1 * 32 + 29, which is January 29. Element 0 is a plain year
// and not a packed date, so it must not be unpacked.
constexpr std::array<int, LunarSolarConverter::kTableSize> kSolar11 = {
    1887,  // base year
    966732, 967231, 967733, 968265, 968766, 969297, 969798, 970298,  // 1888-1895
    970829, 971330, 971830, 972362, 972863, 973395, 973896, 974397,  // 1896-1903
    974928, 975428, 975929, 976461, 976962, 977462, 977994, 978494,  // 1904-1911
    979026, 979526, 980026, 980558, 981059, 981559, 982091, 982593,  // 1912-1919
    983124, 983624, 984124, 984656, 985157, 985656, 986189, 986690,  // 1920-1927
    987191, 987722, 988222, 988753, 989254, 989754, 990286, 990788,  // 1928-1935
    991288, 991819, 992319, 992851, 993352, 993851, 994383, 994885,  // 1936-1943
    995385, 995917, 996418, 996918, 997450, 997949, 998481, 998982,  // 1944-1951
    999483, 1000014, 1000515, 1001016, 1001548, 1002047, 1002578, 1003080,  // 1952-1959
    1003580, 1004111, 1004613, 1005113, 1005645, 1006146, 1006645, 1007177,  // 1960-1967
    1007678, 1008209, 1008710, 1009211, 1009743, 1010243, 1010743, 1011275,  // 1968-1975
    1011775, 1012306, 1012807, 1013308, 1013840, 1014341, 1014841, 1015373,  // 1976-1983
    1015874, 1016404, 1016905, 1017405, 1017937, 1018438, 1018939, 1019471,  // 1984-1991
    1019972, 1020471, 1021002, 1021503, 1022035, 1022535, 1023036, 1023568,  // 1992-1999
    1024069, 1024568, 1025100, 1025601, 1026102, 1026633, 1027133, 1027666,  // 2000-2007
    1028167, 1028666, 1029198, 1029699, 1030199, 1030730, 1031231, 1031763,  // 2008-2015
    1032264, 1032764, 1033296, 1033797, 1034297, 1034828, 1035329, 1035830,  // 2016-2023
    1036362, 1036861, 1037393, 1037894, 1038394, 1038925, 1039427, 1039927,  // 2024-2031
    1040459, 1040959, 1041491, 1041992, 1042492, 1043023, 1043524, 1044024,  // 2032-2039
    1044556, 1045057, 1045558, 1046090, 1046590, 1047121, 1047622, 1048122,  // 2040-2047
    1048654, 1049154, 1049655, 1050187, 1050689, 1051219, 1051720, 1052220,  // 2048-2055
    1052751, 1053252, 1053752, 1054284, 1054786, 1055285, 1055817, 1056317,  // 2056-2063
    1056849, 1057349, 1057850, 1058382, 1058883, 1059383, 1059915, 1060415,  // 2064-2071
    1060947, 1061447, 1061947, 1062479, 1062981, 1063480, 1064012, 1064514,  // 2072-2079
    1065014, 1065545, 1066045, 1066577, 1067078, 1067578, 1068110, 1068611,  // 2080-2087
    1069112, 1069642, 1070142, 1070674, 1071175, 1071675, 1072207, 1072709,  // 2088-2095
    1073209, 1073740, 1074241, 1074741, 1075273, 1075773, 1076305, 1076807,  // 2096-2103
    1077308, 1077839, 1078340, 1078840, 1079372, 1079871, 1080403, 1080904,  // 2104-2111
};

// The shift skips the 13 month bits, one for each month a leap year can have, and so must agree
// with kMaxMonthsInYear.
constexpr int kLeapShift = 13;
constexpr int kLeapMask = 0xF;
constexpr int kMaxMonthsInYear = 13;

// A month fits in 4 bits and a day in 5, so packed values compare in calendar order. That holds
// only while the month and day are in range.
constexpr int packSolar(int year, int month, int day) { return year * 512 + month * 32 + day; }

Solar unpackSolar(int packed) { return Solar(packed >> 9, (packed >> 5) & 0xF, packed & 0x1F); }

// Length of the k-th month (0-based, leap month included in sequence) of a year.
constexpr int monthLength(int info, int k) { return ((info >> (12 - k)) & 1) != 0 ? 30 : 29; }

}  // namespace

std::span<const int, LunarSolarConverter::kTableSize> LunarSolarConverter::lunarMonthDays() {
  return kLunarMonthDays;
}

std::span<const int, LunarSolarConverter::kTableSize> LunarSolarConverter::solar11() {
  return kSolar11;
}

// Counting years from March puts the leap day at the end of a year, so the month offsets do not
// depend on leap years. January 29, 2025 becomes m = 10, y = 2024: 739251 days before that year,
// 306 before the month and 28 within it give 739585.
long long LunarSolarConverter::solarToInt(long long year, long long month, long long day) {
  const long long m = floorMod(month + 9, 12);  // March is 0, February 11
  const long long y = year - floorDiv(m, 10);
  return 365 * y + floorDiv(y, 4) - floorDiv(y, 100) + floorDiv(y, 400) +
         floorDiv(306 * m + 5, 10) + (day - 1);
}

// Estimates the March-based year from the mean year length of 365.2425 days, then takes the month
// from the days left over. For 739585 the year is 2024 and r is 334, so mi is 10, which is January
// of the following year, day 334 - 306 + 1 = 29.
Solar LunarSolarConverter::solarFromInt(long long dayNumber) {
  long long y = floorDiv(10000 * dayNumber + 14780, 3652425);
  auto daysBeforeYear = [](long long year) {
    return 365 * year + floorDiv(year, 4) - floorDiv(year, 100) + floorDiv(year, 400);
  };
  long long r = dayNumber - daysBeforeYear(y);
  // The estimate can be one year too high on a leap day: day 1460 gives year 4 and r = -1, so year
  // 3 is used with r = 365, which is February 29 of year 4.
  if (r < 0) {
    --y;
    r = dayNumber - daysBeforeYear(y);
  }
  const long long mi = floorDiv(100 * r + 52, 3060);
  const long long month = floorMod(mi + 2, 12) + 1;
  const long long year = y + floorDiv(mi + 2, 12);
  const long long day = r - floorDiv(306 * mi + 5, 10) + 1;
  return Solar(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
}

std::optional<Lunar> LunarSolarConverter::solarToLunar(const Solar& solar) {
  const int year = solar.solarYear();
  // Keeps the index inside the tables and the packed comparison valid. The day is not checked
  // against its month: one past the month's end counts on into the next month.
  if (year < kFirstLunarYear || year > kLastLunarYear || solar.solarMonth() < 1 ||
      solar.solarMonth() > 12 || solar.solarDay() < 1 || solar.solarDay() > 31) {
    return std::nullopt;
  }
  int index = year - kBaseYear;
  // Before its new year a date still belongs to the previous lunar year: January 28, 2025 is in
  // lunar 2024.
  if (packSolar(year, solar.solarMonth(), solar.solarDay()) < kSolar11[index]) {
    --index;
  }
  if (index < 1) {
    return std::nullopt;  // before the first lunar new year of the tables
  }
  const Solar newYear = unpackSolar(kSolar11[index]);
  // The + 1 makes the offset a day of the year counted from 1, so the new year itself gives 1.
  long long offset = solarToInt(year, solar.solarMonth(), solar.solarDay()) -
                     solarToInt(newYear.solarYear(), newYear.solarMonth(), newYear.solarDay()) + 1;
  const int info = kLunarMonthDays[index];
  const int leap = (info >> kLeapShift) & kLeapMask;

  int month = 1;
  // Takes whole months off until the offset fits in one; what remains is the day of the month.
  // July 25, 2025 starts at 178, and six months take away 177, leaving day 1 of the seventh month
  // in sequence.
  for (int k = 0; k < kMaxMonthsInYear; ++k) {
    const int length = monthLength(info, k);
    if (offset <= length) {
      break;
    }
    ++month;
    offset -= length;
  }

  Lunar lunar(index + kBaseYear, month, static_cast<int>(offset));
  // The sequence counts the leap month, so numbers after it drop by one. In 2025, with leap month
  // 6, the seventh in sequence becomes leap month 6 and the eighth becomes plain month 7.
  if (leap != 0 && month > leap) {
    lunar.setLunarMonth(month - 1);
    lunar.setIsLeap(month == leap + 1);
  }
  return lunar;
}

std::optional<Lunar> LunarSolarConverter::solarToLunar(std::chrono::year_month_day date) {
  return solarToLunar(Solar(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                            static_cast<int>(static_cast<unsigned>(date.day()))));
}

std::optional<Solar> LunarSolarConverter::lunarToSolar(const Lunar& lunar) {
  const int year = lunar.lunarYear();
  if (year < kFirstLunarYear || year > kLastLunarYear || lunar.lunarMonth() < 1 ||
      lunar.lunarMonth() > 12 || lunar.lunarDay() < 1 || lunar.lunarDay() > 30) {
    return std::nullopt;
  }
  const int index = year - kBaseYear;
  const int info = kLunarMonthDays[index];
  const int leap = (info >> kLeapShift) & kLeapMask;

  int monthsToPass = 0;
  // Counts the months that lie before the wanted one, the leap month included. In 2025, month 6
  // has 5 before it, leap month 6 has 6, and month 7 has 7.
  if (lunar.isLeap()) {
    monthsToPass = leap;
  } else if (leap != 0 && leap < lunar.lunarMonth()) {
    monthsToPass = lunar.lunarMonth();
  } else {
    monthsToPass = lunar.lunarMonth() - 1;
  }
  long long offset = lunar.lunarDay();
  for (int k = 0; k < monthsToPass; ++k) {
    offset += monthLength(info, k);
  }
  const Solar newYear = unpackSolar(kSolar11[index]);
  // The offset counts from 1, so one is taken off again. Leap month 6, day 1 of 2025 has offset
  // 178: 739585 + 177 is July 25.
  return solarFromInt(solarToInt(newYear.solarYear(), newYear.solarMonth(), newYear.solarDay()) +
                      offset - 1);
}

}  // namespace moravin
