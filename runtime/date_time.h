// The standard date and time encodings that every record, window and report
// of the program uses.
//
// Standard date: a LONG counting days since 28 December 1800 (1 January 1801
// is 4, the value mod 7 is the weekday, 0 Sunday); 0 means no date. The
// encoding is exact in the Gregorian calendar for 28 December 1800 to
// 31 December 2099; beyond 2099 the construction keeps every fourth year a
// leap year, as the files have always done.
//
// Standard time: a LONG holding 1 + hundredths of a second since midnight
// (1 is midnight, 8640000 is 23:59:59.99); 0 means no time.
#pragma once

#include <cstdint>

namespace runtime {

inline constexpr std::int32_t kNoDate = 0;
inline constexpr std::int32_t kLastExactDate = 109211;  // 31 December 2099
inline constexpr std::int32_t kNoTime = 0;
inline constexpr std::int32_t kLastTime = 8640000;      // 23:59:59.99

// Builds a standard date. A year of 0..99 means 19yy; a month above 12 (or
// below 1) carries into the years, a day beyond its month into the following
// months (day 0 is the last day of the month before).
std::int32_t makeDate(int day, int month, int year);

struct DateParts {
  int day;
  int month;
  int year;
  bool operator==(const DateParts&) const = default;
};
// Exact inverse of makeDate for 0 (28 December 1800) .. 109211 (31 December
// 2099); consistent with makeDate beyond it.
DateParts dateParts(std::int32_t date);

int weekday(std::int32_t date);  // 0 Sunday .. 6 Saturday
bool isLeapYear(int year);       // the rule the encoding uses (1900 is not, 2000 is)
int daysInMonth(int month, int year);
std::int32_t today();            // the system clock's local date

// 1 + hundredths since midnight. The caller validates the parts; an entered
// time of all zeros means "no time" and is the entry's business, not this one's.
std::int32_t makeTime(int hours, int minutes, int seconds, int hundredths);

struct TimeParts {
  int hours;
  int minutes;
  int seconds;
  int hundredths;
  bool operator==(const TimeParts&) const = default;
};
// For 1..8640000; 0 (no time) and negative values give all zeros.
TimeParts timeParts(std::int32_t time);

std::int32_t clock();  // the system clock's local time of day, as a standard time

}  // namespace runtime
