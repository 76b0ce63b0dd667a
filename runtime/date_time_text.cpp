// Display forms and input reading of dates and times.
#include "runtime/date_time_text.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <vector>

#include "runtime/date_time.h"

namespace runtime {
namespace {

constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Plain ASCII tests, independent of the locale and valid for negative char values. A byte of an
// accented letter is neither digit nor letter, so tokenize refuses it.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A run of digits or a run of letters from the input.
struct Token {
  bool isNumber;
  std::string text;
};

// Splits the input into digit runs and letter runs. `separators` may stand
// between them; any other character makes the input unreadable.
std::optional<std::vector<Token>> tokenize(std::string_view text, std::string_view separators) {
  // Separators may repeat or stand at either end, since they produce no token, and none is needed
  // between a digit and a letter: "9:30pm" gives 9, 30 and pm.
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (isDigit(c) || isLetter(c)) {
      bool number = isDigit(c);
      std::size_t start = i;
      while (i < text.size() && (number ? isDigit(text[i]) : isLetter(text[i]))) ++i;
      tokens.push_back(Token{number, std::string(text.substr(start, i - start))});
      continue;
    }
    if (separators.find(c) == std::string_view::npos) return std::nullopt;
    ++i;
  }
  return tokens;
}

// The digit limit also keeps std::stoi from throwing on overflow. Leading zeros count as digits,
// so "005" is refused where two are allowed.
std::optional<int> smallNumber(const Token& token, std::size_t maxDigits) {
  if (!token.isNumber || token.text.size() > maxDigits) return std::nullopt;
  return std::stoi(token.text);
}

// The month of a full name or of a prefix of three letters or more.
std::optional<int> monthFromName(const std::string& word) {
  // Three letters tell all twelve months apart, so the first match is the only one; "ma" would fit
  // both March and May.
  if (word.size() < 3) return std::nullopt;
  for (int month = 1; month <= 12; ++month) {
    std::string_view name = kMonthNames[month - 1];
    // A longer word cannot be a prefix of this name, and skipping it keeps name[i] within bounds
    // below.
    if (word.size() > name.size()) continue;
    bool matches = true;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (lower(word[i]) != lower(name[i])) matches = false;
    }
    if (matches) return month;
  }
  return std::nullopt;
}

// An empty text is blank too. A tab is not, and tokenize then refuses it.
bool isBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

std::optional<std::int32_t> dateFromParts(int day, int month, const Token& yearToken) {
  // One or two digits are 19yy; three digits name no year the program keeps.
  if (yearToken.text.size() == 3) return std::nullopt;
  std::optional<int> year = smallNumber(yearToken, 4);
  if (!year) return std::nullopt;
  if (yearToken.text.size() <= 2) *year += 1900;
  // The day has to be checked before makeDate, which would carry 31 April into 1 May instead of
  // refusing it.
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(month, *year)) return std::nullopt;
  std::int32_t date = makeDate(day, month, *year);
  // Four digits allow years from 0 to 9999, so the range is checked on the encoded value. The
  // lower bound is 1 because 28 December 1800 encodes as 0, which means no date.
  if (date < 1 || date > kLastExactDate) return std::nullopt;
  return date;
}

}  // namespace

std::string formatDate(std::int32_t date, DateForm form) {
  if (date == kNoDate) return {};
  // Past this check the year has four digits and the month is 1 to 12, as the buffer size and the
  // name lookup below require.
  if (date < 0 || date > kLastExactDate) return "?";
  DateParts parts = dateParts(date);
  char text[32];
  switch (form) {
    case DateForm::ShortYear:
      if (parts.year >= 1900 && parts.year <= 1999) {
        std::snprintf(text, sizeof text, "%d/%02d/%02d", parts.month, parts.day, parts.year - 1900);
      } else {
        std::snprintf(text, sizeof text, "%d/%02d/%04d", parts.month, parts.day, parts.year);
      }
      break;
    case DateForm::FullYear:
      std::snprintf(text, sizeof text, "%d/%02d/%04d", parts.month, parts.day, parts.year);
      break;
    case DateForm::MonthName:
      std::snprintf(text, sizeof text, "%s %d, %04d", kMonthNames[parts.month - 1], parts.day, parts.year);
      break;
  }
  return text;
}

std::optional<std::int32_t> parseDate(std::string_view text) {
  if (isBlank(text)) return kNoDate;
  std::optional<std::vector<Token>> tokens = tokenize(text, " /-.,");
  // Exactly three parts: a date without its year is refused, and so is one with a weekday name in
  // front.
  if (!tokens || tokens->size() != 3) return std::nullopt;
  const Token& first = (*tokens)[0];
  const Token& second = (*tokens)[1];
  const Token& third = (*tokens)[2];
  if (!third.isNumber) return std::nullopt;

  // Tested before month/day/year, which would also match three numbers but refuse a first one of
  // four digits.
  if (first.isNumber && second.isNumber && first.text.size() == 4) {  // year-month-day
    std::optional<int> month = smallNumber(second, 2);
    std::optional<int> day = smallNumber(third, 2);
    if (!month || !day) return std::nullopt;
    return dateFromParts(*day, *month, first);
  }
  if (first.isNumber && second.isNumber) {  // month/day/year
    std::optional<int> month = smallNumber(first, 2);
    std::optional<int> day = smallNumber(second, 2);
    if (!month || !day) return std::nullopt;
    return dateFromParts(*day, *month, third);
  }
  const Token& monthWord = first.isNumber ? second : first;
  const Token& dayNumber = first.isNumber ? first : second;
  // Two words in a row, as in "Jan Feb 2005", end here because the second is taken for the day.
  if (monthWord.isNumber || !dayNumber.isNumber) return std::nullopt;
  std::optional<int> month = monthFromName(monthWord.text);
  // The limit of two digits also refuses a year before a month name, as in "2005 Jan 2".
  std::optional<int> day = smallNumber(dayNumber, 2);
  if (!month || !day) return std::nullopt;
  return dateFromParts(*day, *month, third);
}

std::string formatTime(std::int32_t time, TimeForm form) {
  if (time == kNoTime) return {};
  if (time < 0 || time > kLastTime) return "?";
  TimeParts parts = timeParts(time);
  // Hours 0 and 12 both show as 12, and 13 shows as 1.
  int hours12 = parts.hours % 12 == 0 ? 12 : parts.hours % 12;
  const char* half = parts.hours < 12 ? "AM" : "PM";
  char text[32];
  if (form == TimeForm::HoursMinutes) {
    std::snprintf(text, sizeof text, "%d:%02d%s", hours12, parts.minutes, half);
  } else {
    // Hundredths are cut off, not rounded, so the last time of the day still shows as 11:59:59PM.
    std::snprintf(text, sizeof text, "%d:%02d:%02d%s", hours12, parts.minutes, parts.seconds, half);
  }
  return text;
}

std::optional<std::int32_t> parseTime(std::string_view text) {
  if (isBlank(text)) return kNoTime;
  std::optional<std::vector<Token>> tokens = tokenize(text, " :.");
  if (!tokens || tokens->empty()) return std::nullopt;

  // An am/pm marker may only come last: "a", "p", "am", "pm", "a.m.", "p.m.".
  enum class Half { None, Am, Pm } half = Half::None;
  const Token& last = tokens->back();
  if (!last.isNumber) {
    std::string word;
    for (char c : last.text) word += lower(c);
    if (word == "a" || word == "am") {
      half = Half::Am;
    } else if (word == "p" || word == "pm") {
      half = Half::Pm;
    } else if (tokens->size() >= 2 && word == "m" && !(*tokens)[tokens->size() - 2].isNumber) {
      std::string previous;
      for (char c : (*tokens)[tokens->size() - 2].text) previous += lower(c);
      if (previous == "a") half = Half::Am;
      if (previous == "p") half = Half::Pm;
      // The point in "p.m." split the marker into two tokens: the "m" is dropped here, the "p" by
      // the pop_back that every marker reaches.
      if (half != Half::None) tokens->pop_back();
    }
    if (half == Half::None) return std::nullopt;
    tokens->pop_back();
  }
  // "9" alone is only a time with its marker ("9 pm").
  std::size_t count = tokens->size();
  if (count == 0 || count > 3 || (count == 1 && half == Half::None)) return std::nullopt;

  int parts[3] = {0, 0, 0};
  for (std::size_t i = 0; i < count; ++i) {
    // A word left before the marker fails here, so "am 9 pm" is refused.
    std::optional<int> number = smallNumber((*tokens)[i], 2);
    if (!number) return std::nullopt;
    parts[i] = *number;
  }
  // An entry of all zeros means that no time is set, not midnight; midnight
  // is typed as 12:00am.
  if (parts[0] == 0 && parts[1] == 0 && parts[2] == 0) return half == Half::None ? std::optional(kNoTime) : std::nullopt;
  int hours = parts[0];
  if (half != Half::None) {
    if (hours < 1 || hours > 12) return std::nullopt;
    // The remainder turns 12 into 0 before the afternoon is added: 12am gives 0, 12pm gives 12 and
    // 9pm gives 21.
    hours = hours % 12 + (half == Half::Pm ? 12 : 0);
  }
  if (hours > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  // Parts not typed are still 0, so "9 pm" is 21:00:00. "9:30pm" gives 21 * 360000 + 30 * 6000 + 1
  // = 7740001.
  return makeTime(hours, parts[1], parts[2], 0);
}

}  // namespace runtime
