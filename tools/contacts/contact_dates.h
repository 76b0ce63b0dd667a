// Birthdays and anniversaries between the standard dates the relations file
// stores and the ISO 8601 forms of vCard and CSV files: 1965-04-12 (CSV,
// vCard 3.0) or 19650412 (vCard 4.0) written; both read, a time of day after
// a "T" ignored. Only whole dates of 1801 to 2099 can be stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace contacts {

enum class DateStyle { kExtended, kBasic };  // 1965-04-12, 19650412

std::string isoDate(std::int32_t date, DateStyle style);

struct ParsedDate {
  std::int32_t date = 0;  // when `problem` is empty
  std::string problem;
};

// A blank text is no date (0) without a problem.
ParsedDate parseIsoDate(std::string_view text);

}  // namespace contacts
