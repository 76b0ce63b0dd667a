// CSV as spreadsheets write it: quoted fields with commas, quotes and line
// breaks, a byte order mark, headers in any order and case (and other names
// for the same column); faults reported by row while the other rows are read.
#include <gtest/gtest.h>

#include <string>

#include "runtime/date_time.h"
#include "tools/contacts/contact_csv.h"

namespace {

using contacts::Contact;
using contacts::readCsv;

// The commas-only row gives no contact, so three rows under the header make two. Headers such as
// SURNAME and Zip fill lastName and postalCode.
TEST(ContactCsv, ReadsColumnsByTheirHeaderInAnyOrder) {
  const std::string text =
      "\xEF\xBB\xBF" "first name,SURNAME,Zip,Phone,Notes,Birthday\r\n"
      "Ann,Lee,62701,555-0100,\"Two lines,\r\nwith \"\"quotes\"\"\",1965-04-12\r\n"
      ",,,,,\r\n"
      "Bo,\"Ng \",,,,\n";
  const contacts::ReadResult read = readCsv(text);
  EXPECT_TRUE(read.faults.empty());
  ASSERT_EQ(read.contacts.size(), 2u);
  // makeDate takes day, month, year, so 1965-04-12 is makeDate(12, 4, 1965). Fields not named here
  // stay at their defaults and must match too.
  EXPECT_EQ(read.contacts[0].contact,
            (Contact{.lastName = "Lee", .firstName = "Ann", .postalCode = "62701", .telephone = "555-0100",
                     .comments = "Two lines,\r\nwith \"quotes\"", .birthday = runtime::makeDate(12, 4, 1965)}));
  // Rows are counted, not lines of text: the header is row 1 and Ann's row is row 2 although her
  // quoted note runs over a line break. Counted by lines, Bo would come at 5, not 4.
  EXPECT_EQ(read.contacts[0].line, 2u);
  // The space inside the quotes belongs to the value and is kept.
  EXPECT_EQ(read.contacts[1].contact, (Contact{.lastName = "Ng ", .firstName = "Bo"}));
  EXPECT_EQ(read.contacts[1].line, 4u);  // the blank row counts
}

// The values are picked for what the writer must quote or keep: a quote, a leading space, commas
// and a line break within a field.
TEST(ContactCsv, WhatItWritesItReadsBack) {
  const Contact contact{.lastName = "O\"Neil", .firstName = " Pat", .address = "1 Main St, Apt 3", .apt = "3",
                        .city = "Zürich", .relationship = "Friend", .picture = "/pics/pat.jpg",
                        .comments = "first\r\nsecond, \"third\"", .anniversary = runtime::makeDate(31, 12, 2099)};
  std::string text;
  // The header has to come first in the text, as readCsv finds the columns by it.
  contacts::appendCsvHeader(text);
  contacts::appendCsvRow(text, contact);
  const contacts::ReadResult read = readCsv(text);
  EXPECT_TRUE(read.faults.empty());
  ASSERT_EQ(read.contacts.size(), 1u);
  EXPECT_TRUE(read.contacts[0].problems.empty());
  EXPECT_EQ(read.contacts[0].contact, contact) << text;
}

TEST(ContactCsv, ReportsFaultsByRowAndReadsTheOtherRows) {
  const std::string text =
      "Last Name,First Name,E-mail,Birthday,Last Name\n"  // row 1
      "Good,One,a@b.c,,\n"                                 // row 2
      "Bad,Two,,1965-13-01\n"                              // row 3: no such month
      "Bad,Three,x,,,extra\n"                              // row 4: a field too many
      "\"Bad\"x,Four\n"                                    // row 5: text after the quote
      "Good,Five\n"                                        // row 6
      "\"Bad,Six\n";                                       // row 7: never closed
  const contacts::ReadResult read = readCsv(text);
  EXPECT_STREQ(read.unit, "row");
  // Faults of the header land in read.faults, while a fault in a data row goes to that contact's
  // problems.
  ASSERT_EQ(read.faults.size(), 2u);
  EXPECT_NE(read.faults[0].message.find("\"E-mail\" is not one of the contact's"), std::string::npos);
  EXPECT_NE(read.faults[1].message.find("\"Last Name\" comes twice"), std::string::npos);
  // Rows with a problem are returned as well, so rows 2 to 7 give six entries and the index
  // matches the table below.
  ASSERT_EQ(read.contacts.size(), 6u);
  // An empty text stands for a row without problems. Rows 3, 5 and 6 have fewer fields than the
  // header, which is no problem in itself; row 4 has one too many.
  const std::vector<std::pair<std::size_t, std::string>> expected = {
      {2, ""},
      {3, "Birthday \"1965-13-01\" is not a date of the calendar"},
      {4, "the row has 6 fields; the header has 5"},
      {5, "line 5 has text after a closing quote"},
      {6, ""},
      {7, "the quoted field begun on line 7 is never closed"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& card = read.contacts[i];
    EXPECT_EQ(card.line, expected[i].first);
    if (expected[i].second.empty()) {
      EXPECT_TRUE(card.problems.empty()) << card.line;
      // For row 2 this also shows that the first Last Name column counts: the repeated one is
      // empty there and must not replace "Good".
      EXPECT_EQ(card.contact.lastName, "Good");
    } else {
      ASSERT_EQ(card.problems.size(), 1u) << card.line;
      EXPECT_NE(card.problems[0].find(expected[i].second), std::string::npos) << card.problems[0];
    }
  }
}

TEST(ContactCsv, RefusesAFileWithoutANameColumn) {
  const contacts::ReadResult read = readCsv("Telephone,City\n555,Gary\n");
  EXPECT_TRUE(read.contacts.empty());
  // back() on an empty vector is undefined, so the test has to stop here if there is no fault.
  ASSERT_FALSE(read.faults.empty());
  EXPECT_NE(read.faults.back().message.find("no Last Name or First Name column"), std::string::npos);
}

}  // namespace
