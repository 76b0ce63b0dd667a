/*
 * Turns contacts into CSV rows and CSV text back into contacts. Reading resolves the first row
 * into a list with one entry per header field; each later row is matched to that list by position,
 * and the contact built from it goes to the sink at once. Faults of the header reach the sink as
 * input faults, while faults of a row travel in its contact's own problems. Writing follows the
 * order of kTextFields, then birthday, anniversary and comments, so appendCsvHeader and
 * appendCsvRow must change together.
 */
#include "tools/contacts/contact_csv.h"

#include <algorithm>
#include <optional>

#include "tools/contacts/contact_dates.h"
#include "tools/contacts/contact_fields.h"
#include "tools/contacts/contact_text.h"
#include "tools/contacts/csv_rows.h"

namespace contacts {

namespace {

// The columns in the order they are written: the text fields, then the dates,
// then the comments.
enum class Column { kText, kBirthday, kAnniversary, kComments };

struct ColumnOf {
  Column kind;
  std::size_t textField = 0;  // in kTextFields, for kText
};

struct Alias {
  std::string_view name;
  std::string_view label;
};
// Every label here must be spelled like one in contact_fields.h, apart from letter case, or
// columnNamed finds no column for the alias.
constexpr Alias kAliases[] = {
    {"Surname", "Last Name"},     {"Family Name", "Last Name"},  {"Given Name", "First Name"},
    {"Street", "Address"},        {"Apartment", "Apt"},          {"Zip", "Postal Code"},
    {"Zip Code", "Postal Code"},  {"Province", "State"},         {"Phone", "Telephone"},
    {"Telephone Number", "Telephone"}, {"Fax Number", "Fax"},    {"Category", "Relationship"},
    {"Date of Birth", "Birthday"}, {"Photo", "Picture"},         {"Notes", "Comments"},
    {"Note", "Comments"},
};

// Outer spaces go first, then an alias gives way to its label, then the label is looked up: " zip
// code " becomes "Postal Code" and yields text field 6.
std::optional<ColumnOf> columnNamed(std::string_view header) {
  while (!header.empty() && header.front() == ' ') header.remove_prefix(1);
  while (!header.empty() && header.back() == ' ') header.remove_suffix(1);
  for (const Alias& alias : kAliases) {
    if (equalsIgnoringCase(header, alias.name)) header = alias.label;
  }
  for (std::size_t i = 0; i < kTextFields.size(); ++i) {
    if (equalsIgnoringCase(header, kTextFields[i].label)) return ColumnOf{Column::kText, i};
  }
  if (equalsIgnoringCase(header, kBirthdayLabel)) return ColumnOf{Column::kBirthday};
  if (equalsIgnoringCase(header, kAnniversaryLabel)) return ColumnOf{Column::kAnniversary};
  if (equalsIgnoringCase(header, kCommentsLabel)) return ColumnOf{Column::kComments};
  return std::nullopt;
}

// Blank text gives date 0 without a problem; bad text leaves the date as it was and adds a
// problem, which keeps the contact out.
void takeDate(ReadContact& read, std::string_view label, const std::string& text, std::int32_t& date) {
  const ParsedDate parsed = parseIsoDate(text);
  if (parsed.problem.empty()) {
    date = parsed.date;
  } else {
    read.problems.push_back(std::string(label) + " " + parsed.problem);
  }
}

void take(ReadContact& read, const ColumnOf& column, const std::string& text) {
  Contact& c = read.contact;
  switch (column.kind) {
    case Column::kText: c.*kTextFields[column.textField].member = text; break;
    case Column::kBirthday: takeDate(read, kBirthdayLabel, text, c.birthday); break;
    case Column::kAnniversary: takeDate(read, kAnniversaryLabel, text, c.anniversary); break;
    case Column::kComments: c.comments = withStoredLineEnds(text); break;
  }
}

// A row of separators alone, such as ",,,", has only empty fields and so counts as blank; readCsv
// passes over it.
bool blank(const CsvRow& row) {
  for (const std::string& field : row.fields) {
    if (field.find_first_not_of(" \t") != std::string::npos) return false;
  }
  return true;
}

// Left-out columns keep an empty entry, since dropping them would shift every later field into the
// wrong column.
std::vector<std::optional<ColumnOf>> headerColumns(const CsvRow& row, const ReadSink& sink) {
  std::vector<std::optional<ColumnOf>> columns;
  for (const std::string& header : row.fields) {
    std::optional<ColumnOf> column = columnNamed(header);
    const auto same = [&](const std::optional<ColumnOf>& earlier) {
      return earlier && earlier->kind == column->kind && earlier->textField == column->textField;
    };
    // An alias and its label are the same column here: after "Zip", "Postal Code" is the second
    // and is dropped.
    if (column && std::any_of(columns.begin(), columns.end(), same)) {
      sink.fault({1, "the column \"" + header + "\" comes twice; the second is left out"});
      column.reset();
    } else if (!column && header.find_first_not_of(' ') != std::string::npos) {
      sink.fault({1, "the column \"" + header + "\" is not one of the contact's; it is left out"});
    }
    columns.push_back(column);
  }
  return columns;
}

// A problem does not stop the row: the remaining fields are still taken, so the contact can be
// reported by name. A shorter row leaves the missing columns at their defaults.
ReadContact contactOfRow(const CsvRow& row, const std::vector<std::optional<ColumnOf>>& columns) {
  ReadContact read;
  read.line = row.number;
  if (!row.fault.empty()) read.problems.push_back(row.fault);
  if (row.fields.size() > columns.size()) {
    read.problems.push_back("the row has " + std::to_string(row.fields.size()) + " fields; the header has " +
                            std::to_string(columns.size()));
  }
  for (std::size_t i = 0; i < row.fields.size() && i < columns.size(); ++i) {
    if (!columns[i]) continue;
    if (!validUtf8(row.fields[i])) {
      read.problems.push_back("the field " + std::to_string(i + 1) + " is not valid UTF-8");
      continue;
    }
    take(read, *columns[i], row.fields[i]);
  }
  return read;
}

}  // namespace

void appendCsvHeader(std::string& out) {
  for (const TextField& f : kTextFields) {
    appendCsvField(out, f.label);
    out += ',';
  }
  out.append(kBirthdayLabel).append(",").append(kAnniversaryLabel).append(",").append(kCommentsLabel).append("\r\n");
}

void appendCsvRow(std::string& out, const Contact& c) {
  for (const TextField& f : kTextFields) {
    appendCsvField(out, c.*f.member);
    out += ',';
  }
  // Date 0 means none and becomes an empty field, which parseIsoDate reads back as 0.
  if (c.birthday != 0) out += isoDate(c.birthday, DateStyle::kExtended);
  out += ',';
  if (c.anniversary != 0) out += isoDate(c.anniversary, DateStyle::kExtended);
  out += ',';
  appendCsvField(out, c.comments);
  out += "\r\n";
}

void readCsv(std::string_view text, const ReadSink& sink) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // the byte order mark spreadsheets write
  std::vector<std::optional<ColumnOf>> columns;
  bool header = true;
  bool named = false;
  forEachCsvRow(text, [&](const CsvRow& row) {
    if (header) {
      header = false;
      columns = headerColumns(row, sink);
      // Indexes 0 and 1 are Last Name and First Name, so this test depends on the order of
      // kTextFields.
      named = std::any_of(columns.begin(), columns.end(), [](const std::optional<ColumnOf>& column) {
        return column && column->kind == Column::kText && column->textField <= 1;
      });
      if (!named) sink.fault({1, "the header row names no Last Name or First Name column; nothing is imported"});
      return;
    }
    if (!named || blank(row)) return;
    ReadContact read = contactOfRow(row, columns);
    sink.contact(read);
  });
  // The flag is still set only if forEachCsvRow delivered no row.
  if (header) sink.fault({1, "the file has no header row"});
}

ReadResult readCsv(std::string_view text) {
  ReadResult result;
  result.unit = "row";
  readCsv(text, {[&](ReadContact& read) { result.contacts.push_back(std::move(read)); },
                 [&](const InputFault& fault) { result.faults.push_back(fault); }});
  return result;
}

}  // namespace contacts
