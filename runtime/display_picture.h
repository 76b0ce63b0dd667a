// Display pictures: how windows, lists and reports show a bound value and read
// back what the user typed. Texts are ANSI (Windows-1252) bytes as record
// buffers hold them.
//
// Pictures (case does not matter, the at-signs around them are optional):
//   Sn / sn          text of n characters; shown without its trailing blanks
//   nW / nW.D / NW.D a number right-aligned in W places, with D decimals;
//                    "n4" holds up to four digits, "N5.1" 999.9; a number that
//                    does not fit shows as W "#"s
//   d1 d2 d4         a date (standard date), forms in date_time_text.h
//   t3 t6            a time (standard time), forms in date_time_text.h
//   P#####-####P     a pattern: each "#" a digit, every other character shown
//                    as it stands ("12345-6789")
//
// Values. S and P pictures bind to text, the others to a LONG. A number with
// decimals has no LONG form: it is passed and returned as decimal text
// ("45.3"), rounded to its decimals. A date or time picture may also edit a
// text field (the bug report's date): format() then reads the text as a
// standard date or time written in digits, or as a date or time in any form
// the picture accepts; text that is neither is shown as it stands, so nothing
// in the field is hidden. parse() always returns the LONG; the caller decides
// how a text field keeps it (the formatted text reads back the same).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace runtime {

using PictureValue = std::variant<std::int32_t, std::string>;  // a LONG, or text (ANSI bytes)

class DisplayPicture {
 public:
  enum class Kind { Text, Number, Date, Time, Pattern };

  // nullopt when the picture is none of the above.
  static std::optional<DisplayPicture> fromSpec(std::string_view spec);

  Kind kind() const { return kind_; }
  bool isText() const { return kind_ == Kind::Text || kind_ == Kind::Pattern; }
  int width() const;  // characters the formatted value may take
  int decimals() const { return decimals_; }
  const std::string& spec() const { return spec_; }  // as given, without at-signs

  // Text to show; a date of 0 and a time of 0 show blank.
  std::string format(const PictureValue& value) const;

  struct Input {
    bool ok;
    PictureValue value;
    std::string message;  // why the text was refused ("Invalid date", ...)
  };
  // Reads what the user typed. A refusal returns ok=false and a message; the
  // caller keeps the bound variable unchanged.
  Input parse(std::string_view text) const;

 private:
  DisplayPicture(Kind kind, std::string spec) : kind_(kind), spec_(std::move(spec)) {}

  std::string formatNumber(const PictureValue& value) const;
  std::string formatPattern(std::string_view text) const;
  Input parseNumber(std::string_view text) const;
  Input parsePattern(std::string_view text) const;
  std::optional<std::int32_t> readStoredDateOrTime(std::string_view text) const;

  Kind kind_;
  std::string spec_;
  int size_ = 0;      // text length, number width, or the date/time form's number
  int decimals_ = 0;  // numbers only
  std::string pattern_;  // pattern pictures only, without the enclosing P's
};

}  // namespace runtime
