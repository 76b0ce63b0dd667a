// Standard dates and times: the construction the data files are written with,
// and its inverse.
#include "runtime/date_time.h"

#include <ctime>
#include <sys/time.h>

namespace runtime {
namespace {

// Days of a common year before each month, January first.
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The construction on a normalised month (1..12). The arithmetic is the
// 32-bit one of the file format, dropping the fraction of the division;
// 64-bit intermediates only keep absurd parts from overflowing.
std::int64_t constructDate(std::int64_t day, int month, std::int64_t year) {
  std::int64_t value = (year * 1461 - 2631261) / 4;
  value += kDaysBeforeMonth[month - 1] + day + 3;
  if (year > 1900) value -= 1;
  if (month > 2 && isLeapYear(static_cast<int>(year))) value += 1;
  return value;
}

}  // namespace

bool isLeapYear(int year) {
  // Divisible by 4 and not 1900. 1800 is excluded as well: counted as a leap
  // year it would give 31 December 1800 and 1 January 1801 the same value (4)
  // and 28 December 1800 the value 1 instead of 0.
  return year % 4 == 0 && year != 1900 && year != 1800;
}

int daysInMonth(int month, int year) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

std::int32_t makeDate(int day, int month, int year) {
  // The two-digit rule comes before the carry, so that month 13 of year 99 is
  // January 2000 and not January of the year 100.
  std::int64_t fullYear = year >= 0 && year < 100 ? year + 1900 : year;
  std::int64_t monthIndex = static_cast<std::int64_t>(month) - 1;
  std::int64_t yearCarry = monthIndex >= 0 ? monthIndex / 12 : -((11 - monthIndex) / 12);
  fullYear += yearCarry;
  int normalisedMonth = static_cast<int>(monthIndex - yearCarry * 12) + 1;
  return static_cast<std::int32_t>(constructDate(day, normalisedMonth, fullYear));
}

DateParts dateParts(std::int32_t date) {
  // Estimate the year from the mean year length, then settle it on the
  // construction itself so that the inverse is exact wherever the
  // construction is one-to-one.
  std::int64_t year = 1801 + (static_cast<std::int64_t>(date) - 4) * 4 / 1461;
  while (constructDate(1, 1, year) > date) --year;
  while (constructDate(1, 1, year + 1) <= date) ++year;
  int month = 12;
  while (month > 1 && constructDate(1, month, year) > date) --month;
  int day = static_cast<int>(date - constructDate(1, month, year)) + 1;
  return DateParts{day, month, static_cast<int>(year)};
}

int weekday(std::int32_t date) {
  int rest = date % 7;
  return rest < 0 ? rest + 7 : rest;
}

std::int32_t today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return makeDate(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

std::int32_t makeTime(int hours, int minutes, int seconds, int hundredths) {
  return hours * 360000 + minutes * 6000 + seconds * 100 + hundredths + 1;
}

TimeParts timeParts(std::int32_t time) {
  if (time <= 0) return TimeParts{0, 0, 0, 0};
  std::int32_t rest = time - 1;
  TimeParts parts{};
  parts.hours = rest / 360000;
  rest %= 360000;
  parts.minutes = rest / 6000;
  rest %= 6000;
  parts.seconds = rest / 100;
  parts.hundredths = rest % 100;
  return parts;
}

std::int32_t clock() {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::time_t seconds = now.tv_sec;
  std::tm local{};
  localtime_r(&seconds, &local);
  // A leap second (tm_sec 60) is shown as the last hundredth of the minute.
  int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  int hundredths = local.tm_sec > 59 ? 99 : static_cast<int>(now.tv_usec / 10000);
  return makeTime(local.tm_hour, local.tm_min, second, hundredths);
}

}  // namespace runtime
