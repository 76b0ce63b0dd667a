// Dates and times as the user reads and types them: the display forms of the
// date pictures d1, d2, d4 and the time pictures t3, t6, and the reading of
// what a user types into such an entry.
//
// Display forms (a date of 0 and a time of 0 show blank):
//   d1  "Mm/dd/yy"            1/02/05 (years outside 1900..1999 keep four
//                             digits, 1/02/2005: a two-digit year always reads
//                             back as 19yy, so showing "05" for 2005 would turn
//                             the date into 1905 the next time it is accepted)
//   d2  "Mm/dd/yyyy"          1/02/2005, 12/31/2099
//   d4  "NNNNNNNNN Dd, yyyy"  January 2, 2005
//   t3  "Hh:mmPP"             9:30AM, 12:00PM (midnight is 12:00AM)
//   t6  "Hh:mm:ssPP"          9:30:15PM
// A capital letter in a form marks a digit that is left out when it would be
// a leading zero, and the month name takes only its own length. A value that
// no calendar date or time of day can give (a damaged field) shows "?".
//
// Input accepted for every date picture: month/day/year with "/", "-" or "."
// ("1/2/05", "01-02-2005"), year-month-day with a four-digit year
// ("2005-01-02"), and the month by name or by its first three or more
// letters, before or after the day ("January 2, 2005", "2 Jan 2005").
// A year of one or two digits is 19yy; the date must lie between
// 29 December 1800 and 31 December 2099. A blank entry is no date (0).
// Input accepted for every time picture: 24-hour "21:30", "21:30:15", or
// 12-hour with am/pm, a/p (either case, with or without a blank or points):
// "9:30am", "9:30 PM", "9 pm". Hours above 23 (12 with am/pm), minutes or
// seconds above 59 are refused; all zeros ("0:00", "00:00:00"), like a blank
// entry, is no time (0), so midnight (1) is typed as it is shown, "12:00AM".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

enum class DateForm { ShortYear = 1, FullYear = 2, MonthName = 4 };  // d1, d2, d4
enum class TimeForm { HoursMinutes = 3, WithSeconds = 6 };           // t3, t6

std::string formatDate(std::int32_t date, DateForm form);
std::optional<std::int32_t> parseDate(std::string_view text);  // nullopt: not a date

std::string formatTime(std::int32_t time, TimeForm form);
std::optional<std::int32_t> parseTime(std::string_view text);  // nullopt: not a time

}  // namespace runtime
