/*
 * Reads CSV text in one pass, character by character, and writes single fields with the quoting
 * that the reader undoes. The line count goes on inside quoted fields, so a row's line stays right
 * after a field with line breaks. One CsvRow is refilled for every row, so a callback must copy
 * what it wants to keep.
 */
#include "tools/contacts/csv_rows.h"

namespace contacts {

void forEachCsvRow(std::string_view text, const std::function<void(const CsvRow&)>& take) {
  std::size_t line = 1;
  std::size_t at = 0;
  CsvRow row;
  while (at < text.size()) {
    ++row.number;
    row.line = line;
    row.fields.clear();
    row.fault.clear();
    std::string field;
    bool rowEnded = false;
    while (!rowEnded) {
      bool quoted = false;
      if (at < text.size() && text[at] == '"') {
        quoted = true;
        const std::size_t openedOn = line;
        ++at;
        for (;;) {
          if (at == text.size()) {
            row.fault = "the quoted field begun on line " + std::to_string(openedOn) + " is never closed";
            break;
          }
          const char c = text[at++];
          if (c == '\n') ++line;
          if (c != '"') {
            field += c;
          } else if (at < text.size() && text[at] == '"') {
            field += '"';
            ++at;
          } else {
            break;
          }
        }
      }
      for (; at < text.size() && text[at] != ',' && text[at] != '\n'; ++at) {
        // A CR is dropped only before LF or the end of the text; elsewhere it stays in the field.
        const bool lineEnd = text[at] == '\r' && (at + 1 == text.size() || text[at + 1] == '\n');
        if (lineEnd) continue;
        if (quoted && row.fault.empty()) row.fault = "line " + std::to_string(line) + " has text after a closing quote";
        field += text[at];
      }
      row.fields.push_back(std::move(field));
      field.clear();
      if (at >= text.size() || text[at] == '\n') {
        rowEnded = true;
        if (at < text.size()) ++line;
      }
      // Steps over the comma or LF. For "a," this reaches the end with the row still open, so one
      // more empty field is added: "a" and "".
      ++at;
    }
    take(row);
  }
}

void appendCsvField(std::string& out, std::string_view field) {
  const bool quoted = field.find_first_of(",\"\r\n") != std::string_view::npos ||
                      (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quoted) {
    out.append(field);
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace contacts
