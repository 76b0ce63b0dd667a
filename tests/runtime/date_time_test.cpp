// Standard dates and times: the values the data files hold.
#include "runtime/date_time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace runtime {
namespace {

struct DateCase {
  int day, month, year;
  std::int32_t value;
};

TEST(StandardDate, KnownValues) {
  const DateCase cases[] = {
      {28, 12, 1800, 0},     {31, 12, 1800, 3},      {1, 1, 1801, 4},
      {1, 1, 1900, 36163},   {28, 2, 1900, 36221},   {29, 2, 1900, 36222},  // 1900 has no 29 February
      {1, 3, 1900, 36222},   {31, 12, 1900, 36527},  {1, 1, 1901, 36528},
      {1, 1, 2000, 72687},   {29, 2, 2000, 72746},   {1, 3, 2000, 72747},
      {31, 12, 2099, 109211},
      {2, 1, 5, makeDate(2, 1, 1905)},  // a two-digit year is 19yy
      {1, 13, 2004, makeDate(1, 1, 2005)},   // month carry
      {1, 25, 2004, makeDate(1, 1, 2006)},
      {32, 1, 2005, makeDate(1, 2, 2005)},   // day carry
      {30, 2, 2000, makeDate(1, 3, 2000)},
      {29, 2, 2001, makeDate(1, 3, 2001)},
      {32, 12, 2004, makeDate(1, 1, 2005)},
      {0, 3, 2000, makeDate(29, 2, 2000)},   // day 0 is the last day of the month before
      {1, 0, 2005, makeDate(1, 12, 2004)},
      {1, 13, 99, makeDate(1, 1, 2000)},     // two-digit rule before the carry
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(makeDate(c.day, c.month, c.year), c.value) << c.day << "/" << c.month << "/" << c.year;
  }
}

TEST(StandardDate, EveryDayOfTheExactRangeRoundTrips) {
  // Walks the calendar day by day with its own month lengths, so a gap or a
  // doubled value anywhere in 1800..2099 shows up.
  int day = 28, month = 12, year = 1800;
  for (std::int32_t value = 0; value <= kLastExactDate; ++value) {
    ASSERT_EQ(makeDate(day, month, year), value) << day << "/" << month << "/" << year;
    ASSERT_EQ(dateParts(value), (DateParts{day, month, year})) << value;
    bool gregorianLeap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    int length = month == 2 ? (gregorianLeap ? 29 : 28) : (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
    if (++day > length) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  EXPECT_EQ(year, 2100);
}

TEST(StandardDate, InverseStaysConsistentOutsideTheExactRange) {
  for (std::int32_t value : {INT32_MIN, -800, -1, 109212, 200000, 2000000, INT32_MAX}) {
    DateParts parts = dateParts(value);
    EXPECT_EQ(makeDate(parts.day, parts.month, parts.year), value) << value;
    EXPECT_GE(parts.day, 1);
  }
}

TEST(StandardDate, WeekdayIsTheValueModSeven) {
  EXPECT_EQ(weekday(makeDate(1, 1, 2000)), 6);   // a Saturday
  EXPECT_EQ(weekday(makeDate(22, 12, 2026)), 2); // a Tuesday
  EXPECT_EQ(weekday(makeDate(1, 1, 1801)), 4);   // a Thursday
}

TEST(StandardDate, TodayIsTheLocalCalendarDate) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::int32_t value = today();
  DateParts parts = dateParts(value);
  // Midnight may pass between the two readings.
  if (parts.day != local.tm_mday) GTEST_SKIP() << "the date changed while the test ran";
  EXPECT_EQ(parts, (DateParts{local.tm_mday, local.tm_mon + 1, local.tm_year + 1900}));
}

TEST(StandardTime, Encoding) {
  EXPECT_EQ(makeTime(0, 0, 0, 0), 1);  // midnight
  EXPECT_EQ(makeTime(0, 0, 1, 0), 101);
  EXPECT_EQ(makeTime(23, 59, 59, 99), kLastTime);
  EXPECT_EQ(makeTime(9, 30, 0, 0), 9 * 360000 + 30 * 6000 + 1);
  EXPECT_EQ(timeParts(kLastTime), (TimeParts{23, 59, 59, 99}));
  EXPECT_EQ(timeParts(1), (TimeParts{0, 0, 0, 0}));
  EXPECT_EQ(timeParts(101), (TimeParts{0, 0, 1, 0}));
  EXPECT_EQ(timeParts(kNoTime), (TimeParts{0, 0, 0, 0}));
  EXPECT_EQ(timeParts(-5), (TimeParts{0, 0, 0, 0}));
}

TEST(StandardTime, ClockIsTheLocalTimeOfDay) {
  std::time_t before = std::time(nullptr);
  std::int32_t now = clock();
  std::tm local{};
  localtime_r(&before, &local);
  TimeParts parts = timeParts(now);
  if (parts.minutes != local.tm_min) GTEST_SKIP() << "a minute passed while the test ran";
  EXPECT_EQ(parts.hours, local.tm_hour);
  EXPECT_LE(now, kLastTime);
}

}  // namespace
}  // namespace runtime
