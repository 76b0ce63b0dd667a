// Display pictures: reading the picture, formatting values and reading input.
#include "runtime/display_picture.h"

#include <cstdlib>

#include "runtime/date_time_text.h"
#include "runtime/stored_text.h"

namespace runtime {
namespace {

// digitsValue lets five digits through, so lengths from 65536 to 99999 have to be refused against
// this limit.
constexpr int kMaxTextLength = 65535;
constexpr int kMaxNumberWidth = 15;
// An int32 scaled by 10^9 stays near 2.1e18, which fits 64 bits, so formatNumber can scale a LONG
// without a check.
constexpr int kMaxDecimals = 9;
constexpr std::size_t kMaxScaledDigits = 18;  // keeps every scaled number inside 64 bits

// Windows-1252 bytes above 127 may be negative as char, which the C character functions must not
// be given; plain comparisons take every byte.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Strips blanks only, not tabs. The result is a view into the caller's text, which must outlive
// it; all blanks give an empty view.
std::string_view trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// A run of 1..maxDigits digits, read as a number; nullopt otherwise.
std::optional<int> digitsValue(std::string_view text, std::size_t maxDigits) {
  // The length limit also keeps value from overflowing: callers allow five digits at most, so
  // 99999 is the largest result.
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::int64_t powerOfTen(int exponent) {
  std::int64_t value = 1;
  while (exponent-- > 0) value *= 10;
  return value;
}

// Decimal text ("-12", "45.25", ".5") as a whole number of 10^-decimals
// units, rounded half away from zero. nullopt when it is not a number or has
// more digits than a picture can show.
std::optional<std::int64_t> readDecimal(std::string_view text, int decimals) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  std::size_t point = text.find('.');
  // Without a point, find gives npos and substr takes the whole text. Digits may be missing on one
  // side of the point, so "5." and ".5" are read, but "." and "-" are refused.
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  // Leading zeros are already gone and do not count. The check comes before the arithmetic: 18
  // digits, even rounded up to 10^18, stay inside 64 bits.
  if (whole.size() + decimals > kMaxScaledDigits) return std::nullopt;
  std::int64_t scaled = 0;
  for (char c : whole) {
    if (!isDigit(c)) return std::nullopt;
    scaled = scaled * 10 + (c - '0');
  }
  // The whole fraction is checked first, because the next loop reads only the digits the picture
  // keeps; a second point, as in "1.2.3", is caught here.
  for (char c : fraction) {
    if (!isDigit(c)) return std::nullopt;
  }
  for (int i = 0; i < decimals; ++i) {
    scaled = scaled * 10 + (i < static_cast<int>(fraction.size()) ? fraction[i] - '0' : 0);
  }
  // Only the first dropped digit decides. With one decimal "45.25" gives 452, then 453; the sign
  // is applied last, so "-45.25" gives -453.
  if (static_cast<int>(fraction.size()) > decimals && fraction[decimals] >= '5') scaled += 1;
  return negative ? -scaled : scaled;
}

// A scaled number as text with its decimals, unpadded.
std::string decimalText(std::int64_t scaled, int decimals) {
  // The sign is written separately because the division would lose it: -5 with two decimals has a
  // whole part of 0 and becomes "-0.05", its fraction padded from "5" to "05".
  std::int64_t unit = powerOfTen(decimals);
  std::int64_t magnitude = scaled < 0 ? -scaled : scaled;
  std::string text = scaled < 0 ? "-" : "";
  text += std::to_string(magnitude / unit);
  if (decimals > 0) {
    std::string fraction = std::to_string(magnitude % unit);
    text += '.' + std::string(decimals - fraction.size(), '0') + fraction;
  }
  return text;
}

}  // namespace

// The first letter after the optional at-sign chooses the kind, and the rest must match it
// completely; anything left over or out of range gives nullopt, never a default picture.
std::optional<DisplayPicture> DisplayPicture::fromSpec(std::string_view spec) {
  if (!spec.empty() && spec.front() == '@') spec.remove_prefix(1);
  if (!spec.empty() && spec.back() == '@') spec.remove_suffix(1);
  if (spec.empty()) return std::nullopt;
  std::string_view rest = spec.substr(1);

  switch (lower(spec.front())) {
    case 's': {
      std::optional<int> length = digitsValue(rest, 5);
      if (!length || *length < 1 || *length > kMaxTextLength) return std::nullopt;
      DisplayPicture picture(Kind::Text, std::string(spec));
      picture.size_ = *length;
      return picture;
    }
    case 'n': {
      std::size_t point = rest.find('.');
      std::optional<int> width = digitsValue(rest.substr(0, point), 2);
      std::optional<int> decimals = point == std::string_view::npos ? 0 : digitsValue(rest.substr(point + 1), 1);
      if (!width || !decimals || *width < 1 || *width > kMaxNumberWidth || *decimals > kMaxDecimals) {
        return std::nullopt;
      }
      if (*decimals > 0 && *width < *decimals + 2) return std::nullopt;  // no room for "d.d"
      DisplayPicture picture(Kind::Number, std::string(spec));
      picture.size_ = *width;
      picture.decimals_ = *decimals;
      return picture;
    }
    case 'd':
    case 't': {
      bool date = lower(spec.front()) == 'd';
      std::optional<int> form = digitsValue(rest, 1);
      bool known = form && (date ? (*form == 1 || *form == 2 || *form == 4) : (*form == 3 || *form == 6));
      if (!known) return std::nullopt;
      DisplayPicture picture(date ? Kind::Date : Kind::Time, std::string(spec));
      // size_ holds the form's number here, not a length: width() branches on it and format()
      // casts it to DateForm or TimeForm.
      picture.size_ = *form;
      return picture;
    }
    case 'p': {
      // A lone "P" would pass as its own closing letter, and "PP" encloses nothing, so three
      // characters are the least.
      if (spec.size() < 3 || lower(spec.back()) != 'p') return std::nullopt;
      std::string_view pattern = spec.substr(1, spec.size() - 2);
      if (pattern.find('#') == std::string_view::npos || pattern.find('@') != std::string_view::npos) {
        return std::nullopt;
      }
      DisplayPicture picture(Kind::Pattern, std::string(spec));
      picture.pattern_ = std::string(pattern);
      return picture;
    }
    default:
      return std::nullopt;
  }
}

int DisplayPicture::width() const {
  switch (kind_) {
    case Kind::Text:
    case Kind::Number:
      return size_;
    case Kind::Date:
      return size_ == 4 ? 18 : 10;  // "September 30, 2099"; "12/31/2099" (d1 keeps four digits outside 19yy)
    case Kind::Time:
      return size_ == 3 ? 7 : 10;  // "12:59PM", "12:59:59PM"
    case Kind::Pattern:
      return static_cast<int>(pattern_.size());
  }
  return 0;
}

std::string DisplayPicture::format(const PictureValue& value) const {
  if (kind_ == Kind::Number) return formatNumber(value);

  if (kind_ == Kind::Text) {
    // A LONG under a text picture is written in full; only text is cut to size_, and its trailing
    // blanks are dropped after the cut.
    if (const auto* number = std::get_if<std::int32_t>(&value)) return std::to_string(*number);
    std::string_view text = std::get<std::string>(value);
    return std::string(withoutTrailingBlanks(text.substr(0, static_cast<std::size_t>(size_))));
  }

  if (kind_ == Kind::Pattern) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) return formatPattern(std::to_string(*number));
    return formatPattern(std::get<std::string>(value));
  }

  std::int32_t stored = 0;
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    stored = *number;
  } else {
    std::string_view text = trimmed(std::get<std::string>(value));
    if (text.empty()) return {};
    std::optional<std::int32_t> read = readStoredDateOrTime(text);
    if (!read) return std::string(text);
    stored = *read;
  }
  if (kind_ == Kind::Date) return formatDate(stored, static_cast<DateForm>(size_));
  return formatTime(stored, static_cast<TimeForm>(size_));
}

DisplayPicture::Input DisplayPicture::parse(std::string_view text) const {
  switch (kind_) {
    case Kind::Text:
      if (text.size() > static_cast<std::size_t>(size_)) {
        return Input{false, std::string{}, "Entry too long: at most " + std::to_string(size_) + " characters"};
      }
      return Input{true, std::string(text), {}};
    case Kind::Number:
      return parseNumber(text);
    case Kind::Date: {
      std::optional<std::int32_t> date = parseDate(text);
      if (!date) return Input{false, std::int32_t{0}, "Invalid date"};
      return Input{true, *date, {}};
    }
    case Kind::Time: {
      std::optional<std::int32_t> time = parseTime(text);
      if (!time) return Input{false, std::int32_t{0}, "Invalid time"};
      return Input{true, *time, {}};
    }
    case Kind::Pattern:
      return parsePattern(text);
  }
  return Input{false, std::int32_t{0}, "Invalid entry"};
}

std::string DisplayPicture::formatNumber(const PictureValue& value) const {
  std::int64_t scaled = 0;
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    scaled = *number * powerOfTen(decimals_);
  } else {
    std::string_view text = trimmed(std::get<std::string>(value));
    if (text.empty()) return {};
    std::optional<std::int64_t> read = readDecimal(text, decimals_);
    if (!read) return std::string(text);
    scaled = *read;
  }
  // Fit is judged on the finished text, sign and point included. With N5.1 the LONG 45 becomes
  // 450, then "45.0", then " 45.0"; 1000 would need six characters and shows "#####".
  std::string text = decimalText(scaled, decimals_);
  if (static_cast<int>(text.size()) > size_) return std::string(size_, '#');
  return std::string(size_ - text.size(), ' ') + text;
}

DisplayPicture::Input DisplayPicture::parseNumber(std::string_view text) const {
  std::string_view entry = trimmed(text);
  std::string tooLarge = "Number too large: at most " + std::to_string(size_) + " characters";
  std::optional<std::int64_t> scaled = entry.empty() ? 0 : readDecimal(entry, decimals_);
  if (!scaled) {
    // readDecimal gives nullopt both for what is no number and for too many digits; the characters
    // and the length choose the message. With n4, nineteen 9s are too large and "1-2" is invalid.
    bool digitsOnly = entry.find_first_not_of("+-.0123456789") == std::string_view::npos;
    return Input{false, std::int32_t{0}, digitsOnly && entry.size() > kMaxScaledDigits ? tooLarge : "Invalid number"};
  }
  // Measured the way formatNumber does it, so an accepted value does not show as "#"s. Rounding
  // counts: with N5.1 "999.96" becomes 10000, shown as "1000.0", six characters, and is refused.
  std::string shown = decimalText(*scaled, decimals_);
  if (static_cast<int>(shown.size()) > size_) return Input{false, std::int32_t{0}, tooLarge};
  if (decimals_ > 0) return Input{true, shown, {}};
  // Wide pictures have room for more than a LONG holds: 3000000000 fits n10, but the cast below
  // would change it.
  if (*scaled < INT32_MIN || *scaled > INT32_MAX) return Input{false, std::int32_t{0}, tooLarge};
  return Input{true, static_cast<std::int32_t>(*scaled), {}};
}

// The digits of a stored pattern value laid into the pattern up to the last
// digit; a value the pattern cannot hold is shown as it stands.
std::string DisplayPicture::formatPattern(std::string_view text) const {
  std::string_view value = trimmed(text);
  std::string digits;
  std::size_t places = 0;
  for (char c : pattern_) places += c == '#' ? 1 : 0;
  // Separators in the stored value are dropped here and laid in again below, so "123456789" and
  // "12345-6789" look the same under #####-####.
  for (char c : value) {
    if (isDigit(c)) {
      digits += c;
    } else if (c != ' ' && pattern_.find(c) == std::string::npos) {
      return std::string(value);
    }
  }
  if (digits.size() > places) return std::string(value);
  std::string shown;
  std::size_t next = 0;
  for (char c : pattern_) {
    // Stops as soon as the digits run out, so "12345" shows no dangling dash and an empty value
    // shows nothing.
    if (next == digits.size()) break;
    shown += c == '#' ? digits[next++] : c;
  }
  return shown;
}

// Accepts the digits with or without the pattern's other characters: all of
// them, or those of the leading groups only (the five digits of a ZIP code).
DisplayPicture::Input DisplayPicture::parsePattern(std::string_view text) const {
  std::string_view entry = trimmed(text);
  std::string message = "Invalid entry: type it as " + pattern_;
  // An empty entry is accepted as empty text, so the field can be cleared. This must come before
  // the group check, which refuses zero digits.
  if (entry.empty()) return Input{true, std::string{}, {}};
  std::size_t digitCount = 0;
  for (char c : entry) {
    if (isDigit(c)) {
      ++digitCount;
    } else if (c != ' ' && pattern_.find(c) == std::string::npos) {
      return Input{false, std::string{}, message};
    }
  }
  bool complete = false;
  std::size_t placesSoFar = 0;
  for (std::size_t i = 0; i < pattern_.size(); ++i) {
    if (pattern_[i] == '#') {
      ++placesSoFar;
      bool groupEnds = i + 1 == pattern_.size() || pattern_[i + 1] != '#';
      // Under #####-#### the groups end after 5 and 9 places, so those digit counts pass and 7 is
      // refused.
      if (groupEnds && placesSoFar == digitCount) complete = true;
    }
  }
  if (!complete) return Input{false, std::string{}, message};
  // The pattern's own characters, when typed, must stand where it puts them.
  std::string compact;
  std::string digits;
  for (char c : entry) {
    if (c != ' ') compact += c;
    if (isDigit(c)) digits += c;
  }
  std::string shown = formatPattern(digits);
  // Under #####-####, "12345 6789" passes as bare digits and "12345-6789" as shown, but
  // "1234-56789" is refused for its misplaced dash.
  if (compact != digits && compact != shown) return Input{false, std::string{}, message};
  return Input{true, shown, {}};
}

// A date or time kept in a text field: its value in digits, or a date or time
// written in any form the picture reads.
std::optional<std::int32_t> DisplayPicture::readStoredDateOrTime(std::string_view text) const {
  // Nine digits fit an int32, so the strtol result needs no range check; longer runs go to the
  // parser. The caller passes trimmed text that is not empty, since empty text would read as 0.
  bool allDigits = text.size() <= 9;
  for (char c : text) allDigits = allDigits && isDigit(c);
  if (allDigits) return static_cast<std::int32_t>(std::strtol(std::string(text).c_str(), nullptr, 10));
  return kind_ == Kind::Date ? parseDate(text) : parseTime(text);
}

}  // namespace runtime
