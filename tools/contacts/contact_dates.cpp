/*
 * Converts between stored dates and their ISO 8601 text. Parsing narrows step by step: blanks,
 * missing year, time of day, shape, calendar, then year range; the first check that fails sets the
 * problem and leaves the date 0.
 */
#include "tools/contacts/contact_dates.h"

#include <cstdio>

#include "runtime/date_time.h"

namespace contacts {

namespace {

constexpr int kFirstYear = 1801;
constexpr int kLastYear = 2099;

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Expects digits already checked by allDigits; with at most four of them the value cannot
// overflow.
int number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

std::string isoDate(std::int32_t date, DateStyle style) {
  const runtime::DateParts d = runtime::dateParts(date);
  char text[16];
  std::snprintf(text, sizeof text, style == DateStyle::kBasic ? "%04d%02d%02d" : "%04d-%02d-%02d", d.year, d.month,
                d.day);
  return text;
}

ParsedDate parseIsoDate(std::string_view text) {
  ParsedDate result;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return result;
  const std::string shown = "\"" + std::string(text) + "\"";
  if (text.starts_with("--")) {
    result.problem = shown + " has no year, and a stored date needs one";
    return result;
  }
  // Cut after `shown` was made, so a problem still quotes the text with its time.
  if (const std::size_t time = text.find('T'); time != std::string_view::npos) text = text.substr(0, time);
  std::string_view year, month, day;
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    year = text.substr(0, 4), month = text.substr(5, 2), day = text.substr(8, 2);
  } else if (text.size() == 8) {
    year = text.substr(0, 4), month = text.substr(4, 2), day = text.substr(6, 2);
  }
  // Text of any other shape left the three views empty, and allDigits refuses an empty view.
  if (!allDigits(year) || !allDigits(month) || !allDigits(day)) {
    result.problem = shown + " is not a date of the form 1965-04-12";
    return result;
  }
  const int y = number(year), m = number(month), d = number(day);
  // The month is tested before daysInMonth is asked about it; 1965-02-29 stops here, as February
  // 1965 has 28 days.
  if (m < 1 || m > 12 || d < 1 || d > runtime::daysInMonth(m, y)) {
    result.problem = shown + " is not a date of the calendar";
    return result;
  }
  if (y < kFirstYear || y > kLastYear) {
    result.problem = shown + " lies outside the years 1801 to 2099 the file can store";
    return result;
  }
  result.date = runtime::makeDate(d, m, y);
  return result;
}

}  // namespace contacts
