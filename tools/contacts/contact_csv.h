// Contacts as CSV, one row a contact under a header row of the columns a
// spreadsheet shows: Last Name, First Name, Address, Apt, City, State, Postal
// Code, Country, Telephone, Fax, Relationship, Picture (the file's path),
// Birthday, Anniversary (as 1965-04-12) and Comments. Reading takes the
// columns by their header, in any order and letter case (with a few other
// names spreadsheets use: "Zip", "Phone", "Notes", ...); a column of any
// other name is reported and left out, a row with more fields than the header
// or broken quoting is reported and not imported.
#pragma once

#include <string>
#include <string_view>

#include "tools/contacts/contact.h"

namespace contacts {

void appendCsvHeader(std::string& out);
// The picture, if any, must be an absolute path already.
void appendCsvRow(std::string& out, const Contact& contact);

void readCsv(std::string_view text, const ReadSink& sink);
ReadResult readCsv(std::string_view text);

}  // namespace contacts
