// The rows of a CSV file as RFC 4180 has them: fields separated by commas,
// a field in double quotes may hold commas, line breaks and doubled quotes;
// rows end in CR LF or LF. Each row knows its number (1 for the first) and
// the line it begins on; a row that breaks the quoting rules says where.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace contacts {

struct CsvRow {
  std::size_t number = 0;
  std::size_t line = 0;
  std::vector<std::string> fields;
  std::string fault;  // empty when the row is well formed
};

// Hands over each row in turn.
void forEachCsvRow(std::string_view text, const std::function<void(const CsvRow&)>& take);

// A field as a CSV file holds it: quoted when it has a comma, a quote, a line
// break or a blank at either end.
void appendCsvField(std::string& out, std::string_view field);

}  // namespace contacts
