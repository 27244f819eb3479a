/*
 * Renders a wall-clock value as text through ICU. A skeleton is first turned into the locale's
 * pattern, looked up in a per-thread cache, and then takes the same path as an explicit pattern; a
 * plain date enters as midnight. Nothing throws on an ICU failure: an unusable locale becomes
 * English, a failed skeleton look-up returns the skeleton, and a rejected pattern gives empty
 * text.
 */
#include "res/language/date_formatter.h"

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>

#include "utils/logger.h"

namespace moravin {
namespace {

icu::Locale icuLocale(const AppLocale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale l = icu::Locale::forLanguageTag(locale.toLanguageTag(), status);
  if (U_FAILURE(status) || l.isBogus()) return icu::Locale::getEnglish();
  return l;
}

std::string toUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// Milliseconds of the wall clock read as if it were UTC; formatting in UTC gives the same
// wall clock back, whatever the process time zone says.
UDate wallClock(DateFormatter::LocalTime t) {
  // 09:00 on 2 January 1970 becomes 86400000 + 32400000 = 118800000, which reads as 09:00 again in
  // UTC.
  return static_cast<UDate>(t.time_since_epoch().count());
}

DateFormatter::LocalTime atMidnight(std::chrono::year_month_day day) {
  // A day past the month's end rolls over instead of failing: 31 February 2023 becomes 3 March.
  return DateFormatter::LocalTime{std::chrono::local_days{day}.time_since_epoch()};
}

std::string format(const icu::UnicodeString& pattern, const icu::Locale& locale, DateFormatter::LocalTime t) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat formatter(pattern, locale, status);
  if (U_FAILURE(status)) {
    Logger::warning("language", "date pattern rejected: {}", u_errorName(status));
    return {};
  }
  // A proleptic Gregorian calendar in UTC: no zone shift and no Julian switch in 1582.
  auto* calendar = new icu::GregorianCalendar(icu::TimeZone::getGMT()->clone(), locale, status);
  if (U_FAILURE(status)) {
    delete calendar;
    return {};
  }
  // ICU would otherwise show days before 15 October 1582 in the Julian calendar, and 14 October
  // 1582 would print as 4 October.
  calendar->setGregorianChange(-8.64e15, status);
  // Replaces the calendar the formatter chose from the locale, so years stay Gregorian even where
  // the locale's default is another calendar.
  formatter.adoptCalendar(calendar);
  icu::UnicodeString out;
  formatter.format(wallClock(t), out);
  return toUtf8(out);
}

}  // namespace

std::string DateFormatter::bestPattern(std::string_view skeleton, const AppLocale& locale) {
  // Building a pattern generator loads locale data; screens ask for the same few skeletons
  // again and again, so keep the answers per thread.
  constexpr std::size_t kMaxCached = 256;
  // One map per thread needs no lock. Both language tag and skeleton are in the key, as in
  // "en|yMMMd", since the same skeleton gives different patterns by locale.
  thread_local std::map<std::string, std::string> cache;
  std::string cacheKey = locale.toLanguageTag() + "|" + std::string(skeleton);
  if (const auto it = cache.find(cacheKey); it != cache.end()) return it->second;
  // A full cache is dropped whole rather than entry by entry; the patterns are simply computed
  // again when next asked for.
  if (cache.size() >= kMaxCached) cache.clear();
  std::string pattern = computeBestPattern(skeleton, locale);
  cache.emplace(std::move(cacheKey), pattern);
  return pattern;
}

std::string DateFormatter::computeBestPattern(std::string_view skeleton, const AppLocale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icuLocale(locale), status));
  // The skeleton's letters are pattern letters too, so it still formats, only without the locale's
  // order and punctuation. bestPattern() caches this answer like any other.
  if (U_FAILURE(status) || !generator) return std::string(skeleton);
  const icu::UnicodeString pattern = generator->getBestPattern(
      icu::UnicodeString::fromUTF8(icu::StringPiece(skeleton.data(), static_cast<int32_t>(skeleton.size()))), status);
  if (U_FAILURE(status)) return std::string(skeleton);
  return toUtf8(pattern);
}

std::string DateFormatter::formatSkeleton(std::string_view skeleton, const AppLocale& locale, LocalTime t) {
  // "yMMMd" in English becomes "MMM d, y", which prints 2 January 2024 as "Jan 2, 2024". The same
  // locale is used for both steps, so order and month names agree.
  const std::string pattern = bestPattern(skeleton, locale);
  return format(icu::UnicodeString::fromUTF8(pattern), icuLocale(locale), t);
}

std::string DateFormatter::formatSkeleton(std::string_view skeleton, const AppLocale& locale,
                                          std::chrono::year_month_day day) {
  return formatSkeleton(skeleton, locale, atMidnight(day));
}

std::string DateFormatter::formatPattern(std::string_view pattern, const AppLocale& locale, LocalTime t) {
  // The length is passed along because a string_view need not end in a null byte.
  return format(icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
                icuLocale(locale), t);
}

std::string DateFormatter::formatPattern(std::string_view pattern, const AppLocale& locale,
                                         std::chrono::year_month_day day) {
  return formatPattern(pattern, locale, atMidnight(day));
}

}  // namespace moravin
