/* Public C interface of the calendar engine (liborlenta_plugin.so): 43 flat
 * functions over the one process-wide engine object plus the plug-in pair.
 * Every function may be called from any thread; one process-wide lock keeps
 * calls from overlapping. Records are plain int32 structs passed by value. */
#ifndef ORLENTA_ORLENTA_API_H_
#define ORLENTA_ORLENTA_API_H_

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "orlenta/orlenta_export.h"

#ifdef __cplusplus
namespace embedder {
class PluginRegistrar;
}
extern "C" {
#endif

/* A Gregorian date; dayOfWeek counts Sunday 0 .. Saturday 6. 16 bytes. */
typedef struct CCalendarSolarDate {
  int32_t year;
  int32_t month;
  int32_t day;
  int32_t dayOfWeek;
} CCalendarSolarDate;

/* A lunar date; reserved is always 0, isLeap 1 for a leap month. 20 bytes. */
typedef struct CCalendarLunarDate {
  int32_t year;
  int32_t month;
  int32_t day;
  int32_t reserved;
  int32_t isLeap;
} CCalendarLunarDate;

/* One cell of a month-grid page. 32 bytes.
 * type: 1 no date, 2 blank, 3 normal day, 4 today, 5 break day,
 *       6 break day that is today, 7 month-name marker (year 0, its month, day 1).
 * weekNumber is -1 when the cell shows none. */
typedef struct tagCalendarItem {
  int32_t year;
  int32_t month;
  int32_t day;
  int32_t dayOfWeek;
  int32_t weekNumber;
  int32_t row;
  int32_t column;
  int32_t type;
} tagCalendarItem;

/* The week-number label of a group of visible rows. 12 bytes.
 * endWeek is 0 when the rows show a single week; rowSpan is at least 1. */
typedef struct CCalendarWeekNumberItem {
  int32_t startWeek;
  int32_t endWeek;
  int32_t rowSpan;
} CCalendarWeekNumberItem;

/* Needs no engine. */
ORLENTA_EXPORT int32_t native_add(int32_t a, int32_t b);
ORLENTA_EXPORT CCalendarSolarDate CreateSolarDate(int32_t year, int32_t month, int32_t day, int32_t dayOfWeek);

/* Start and paging: each call replaces the current page. */
/* Sets the time zone for the language (1 chs, 2 kor, 3 usa, 4 cht, ...) and builds
 * today's page; returns its argument. */
ORLENTA_EXPORT int32_t InitCalendarLogicDt(int32_t language);
ORLENTA_EXPORT void Build(void);
ORLENTA_EXPORT void GotoToday(void);
ORLENTA_EXPORT void GotoPreviousPage(void);
ORLENTA_EXPORT void GotoNextPage(void);
ORLENTA_EXPORT void GotoSpecifiedDate(int32_t year, int32_t month, int32_t day);
/* Builds the page offset pages away from today's page; returns its argument. */
ORLENTA_EXPORT int32_t GotoTodayOffset(int32_t offset);

/* Page queries: rows and columns are indexes among the visible ones. */
ORLENTA_EXPORT int32_t GetContentRows(void);
ORLENTA_EXPORT int32_t GetContentColumns(void);
ORLENTA_EXPORT tagCalendarItem GetContentItem(int32_t row, int32_t column);
ORLENTA_EXPORT int32_t GetCalendarWeekByColumns(int32_t column);
ORLENTA_EXPORT int32_t GetWeekNumberCount(void);
ORLENTA_EXPORT CCalendarWeekNumberItem GetWeekNumberItemWithIndex(int32_t index);
ORLENTA_EXPORT CCalendarSolarDate GetContentDate(void);
ORLENTA_EXPORT CCalendarSolarDate GetToday(void);
ORLENTA_EXPORT bool IsTodayInBoard(void);

/* Look-ups, memoised per date (and language). */
ORLENTA_EXPORT CCalendarLunarDate ConverterLunarWithDate(CCalendarSolarDate date);
ORLENTA_EXPORT int32_t Check24SekkiWithDate(CCalendarSolarDate date);
ORLENTA_EXPORT int32_t CheckFestivalSolarWithLang(int32_t language, CCalendarSolarDate date);
ORLENTA_EXPORT int32_t CheckFestivalLunarWithLang(int32_t language, CCalendarSolarDate date);

/* Grid options: a setter changes only the option; the next paging call uses it. */
ORLENTA_EXPORT int32_t GetDispMonth(void);
ORLENTA_EXPORT void SetDispMonth(int32_t dispMonth);
ORLENTA_EXPORT int32_t GetMaxRow(void);
ORLENTA_EXPORT void SetMaxRow(int32_t maxRows);
ORLENTA_EXPORT int32_t GetPassedWeeks(void);
ORLENTA_EXPORT void SetPassedWeeks(int32_t passedWeeks);
ORLENTA_EXPORT int32_t GetStartDayOfWeek(void);
ORLENTA_EXPORT void SetStartDayOfWeek(int32_t weekday);
ORLENTA_EXPORT int32_t GetStartWeekNumber(void);
ORLENTA_EXPORT void SetStartWeekNumber(int32_t weekNumber);
ORLENTA_EXPORT bool GetHideBreakDay(void);
ORLENTA_EXPORT void SetHideBreakDay(bool hide);
ORLENTA_EXPORT bool GetShowMonthInterval(void);
ORLENTA_EXPORT void SetShowMonthInterval(bool show);
ORLENTA_EXPORT bool GetShowBreakDayOfWeek(void);
ORLENTA_EXPORT void SetShowBreakDayOfWeek(bool show);
ORLENTA_EXPORT int32_t GetWeekNumberCalcType(void);
ORLENTA_EXPORT void SetWeekNumberCalcType(int32_t rule);
ORLENTA_EXPORT void SetBreakDayOfWeek(int32_t weekday, bool isBreakDay);
ORLENTA_EXPORT bool IsBreakDayOfWeek(int32_t weekday);
/* The option key as a fresh malloc'ed text; the caller copies it and free()s it. */
ORLENTA_EXPORT char* GetConfigKey(void);

/* Plug-in registration (GType is the platform's size_t-sized gsize). */
ORLENTA_EXPORT size_t orlenta_plugin_get_type(void);
#ifdef __cplusplus
ORLENTA_EXPORT void orlenta_plugin_register_with_registrar(embedder::PluginRegistrar* registrar);
#else
ORLENTA_EXPORT void orlenta_plugin_register_with_registrar(void* registrar);
#endif

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* ORLENTA_ORLENTA_API_H_ */
