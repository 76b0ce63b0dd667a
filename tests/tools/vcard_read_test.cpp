// Reading vCards in the styles other address books write them (2.1, 3.0 and
// 4.0; folded lines, quoted-printable and base64 values, groups, parameters
// in either case, several numbers and addresses), and malformed cards
// reported with their line numbers while the others are read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/date_time.h"
#include "tools/contacts/vcard_read.h"
#include "tools/contacts/vcard_write.h"

namespace {

using contacts::Contact;
using contacts::readVCards;

struct CardCase {
  const char* style;
  // Unfolding drops the line break and one blank, so the note folded before two blanks keeps one
  // and reads "at the fair". A soft break of quoted-printable drops only the "=" and the line
  // break, so the blank before "Familie" stays. Lines are joined before the UTF-8 is judged: the
  // last case splits the two bytes of an é.
  std::string text;
  // Compared as a whole: a field a case does not name keeps its default, so a value read into the
  // wrong field fails the case too.
  Contact expected;
};

// Built once, on the first call, and shared by reference. The order counts: a later test takes the
// card with the base64 photo as cardCases()[3].
const std::vector<CardCase>& cardCases() {
  // A second number or address that finds its field taken goes to the comments as a labelled line,
  // as 555-0103 and the address on Elm St do. The first category becomes the relationship, the
  // rest a comment line. With no N, the last word of FN is the last name: "Zoë van Dijk" gives
  // "Dijk" and "Zoë van". makeDate takes day, month, year, so 19650412 is makeDate(12, 4, 1965).
  static const std::vector<CardCase> cases = {
      {"4.0 with groups, lower-case parameters and a tel URI",
       "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
       "item1.TEL;type=cell;VALUE=uri:tel:+1-555-0100\r\nitem1.X-ABLabel:mobile\r\n"
       "ADR;type=home:;Apt 2;12 Main St;Springfield;IL;62701;USA\r\n"
       "BDAY:19650412\r\nANNIVERSARY:19900601\r\nEND:VCARD\r\n",
       {.lastName = "Lee", .firstName = "Ann", .address = "12 Main St", .apt = "Apt 2", .city = "Springfield",
        .state = "IL", .postalCode = "62701", .country = "USA", .telephone = "+1-555-0100",
        .birthday = runtime::makeDate(12, 4, 1965), .anniversary = runtime::makeDate(1, 6, 1990)}},
      {"3.0 folded, escaped, fax and voice, upper-case parameters",
       "BEGIN:VCARD\nVERSION:3.0\nN:O\\;Hara;Kate\nFN:Kate O;Hara\n"
       "TEL;TYPE=WORK,FAX:555-0199\nTEL;TYPE=HOME,VOICE:555-0101\n"
       "NOTE:Met at the\n  fair\\, 2019.\\nLikes tea.\nBDAY:1970-02-03T00:00:00Z\n"
       "CATEGORIES:Friend,Book club\nEND:VCARD\n",
       {.lastName = "O;Hara", .firstName = "Kate", .telephone = "555-0101", .fax = "555-0199",
        .relationship = "Friend", .comments = "Met at the fair, 2019.\r\nLikes tea.\r\nCategories: Book club",
        .birthday = runtime::makeDate(3, 2, 1970)}},
      {"2.1 quoted-printable in Latin-1 with a soft line break and bare types",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=F6rg\r\n"
       "TEL;HOME;VOICE:555-0102\r\nTEL;CELL:555-0103\r\n"
       "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Gr=C3=BC=C3=9Fe an die=\r\n Familie=0D=0Aund mehr\r\n"
       "END:VCARD\r\n",
       {.lastName = "Müller", .firstName = "Jörg", .telephone = "555-0102",
        .comments = "Grüße an die Familie\r\nund mehr\r\nTelephone (cell): 555-0103"}},
      {"3.0 with a base64 photo folded over many lines and a second address",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ng;Ed;;;\r\nFN:Ed Ng\r\n"
       "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////\r\n"
       " ////////////////////////////////////////////////////////////////////////\r\n"
       " //8=\r\n"
       "ADR;TYPE=WORK:;;1 Plant Rd;Gary;IN;46401;\r\nADR;TYPE=HOME:;;9 Elm St;Gary;IN;46402;\r\n"
       "EMAIL;TYPE=INTERNET:ed@example.org\r\nEND:VCARD\r\n",
       {.lastName = "Ng", .firstName = "Ed", .address = "1 Plant Rd", .city = "Gary", .state = "IN",
        .postalCode = "46401", .comments = "Address (home): 9 Elm St, Gary, IN 46402\r\nE-mail: ed@example.org"}},
      {"4.0 with only FN, a file picture and a folded UTF-8 character",
       "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Zoë van Dijk\r\nPHOTO:file:///home/zoe/Pictures/zo%C3%AB.jpg\r\n"
       "NOTE:caf\xC3\r\n \xA9 owner\r\nEND:VCARD\r\n",
       {.lastName = "Dijk", .firstName = "Zoë van", .picture = "/home/zoe/Pictures/zoë.jpg",
        .comments = "café owner"}},
  };
  return cases;
}

TEST(VCardRead, ReadsTheStylesOfOtherAddressBooks) {
  for (const CardCase& c : cardCases()) {
    const contacts::ReadResult read = readVCards(c.text);
    ASSERT_EQ(read.contacts.size(), 1u) << c.style;
    // Faults tell of text outside the cards, problems of what is wrong within a card; a good card
    // alone gives neither.
    EXPECT_TRUE(read.faults.empty()) << c.style;
    EXPECT_TRUE(read.contacts[0].problems.empty()) << c.style << ": " << read.contacts[0].problems.front();
    EXPECT_EQ(read.contacts[0].contact, c.expected) << c.style << "\ncomments: " << read.contacts[0].contact.comments;
    EXPECT_EQ(read.contacts[0].line, 1u) << c.style;
  }
}

TEST(VCardRead, KeepsThePicturesACardHoldsAndTellsOfTheOthers) {
  const std::string card = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A B\r\nPHOTO:";
  const contacts::ReadResult read = readVCards(
      cardCases()[3].text + card + "data:image/jpeg;base64,/9j/4AAQ\r\nEND:VCARD\r\n" + card +
      "https://example.org/p.jpg\r\nEND:VCARD\r\n" + card + "data:image/png;base64,iVBORw0KGgo=\r\nEND:VCARD\r\n");
  ASSERT_EQ(read.contacts.size(), 4u);
  for (std::size_t i : {0, 1}) {
    EXPECT_TRUE(read.contacts[i].heldPicture.starts_with("\xFF\xD8\xFF\xE0")) << i;
    EXPECT_TRUE(read.contacts[i].notes.empty()) << i;
  }
  // 48 + 72 + 4 = 124 base64 characters make 124 / 4 * 3 = 93 bytes, less one for the single "="
  // at the end: 92.
  EXPECT_EQ(read.contacts[0].heldPicture.size(), (48u + 72 + 4) / 4 * 3 - 1);  // the three folded lines joined
  ASSERT_EQ(read.contacts[2].notes.size(), 1u);
  EXPECT_NE(read.contacts[2].notes[0].find("line 20: the picture https://example.org/p.jpg is not a file"),
            std::string::npos) << read.contacts[2].notes[0];
  ASSERT_EQ(read.contacts[3].notes.size(), 1u);
  EXPECT_NE(read.contacts[3].notes[0].find("of a kind the program does not show"), std::string::npos);
  // contact.picture holds the path of a file, which none of these cards gives; picture bytes are
  // kept apart in heldPicture.
  for (const auto& contact : read.contacts) EXPECT_TRUE(contact.contact.picture.empty());
}

TEST(VCardRead, WhatItWritesItReadsBack) {
  // The values hold what the format treats specially: comma, semicolon and backslash, a line
  // break, and a note long enough to need folding.
  Contact contact{.lastName = "Smith, Jr.", .firstName = "Ann;Marie", .address = "1 A\\B St", .city = "Zürich",
                  .telephone = "555", .fax = "556", .relationship = "Family, near",
                  .picture = "/home/ann/My Pictures/ann 1.jpg",
                  .comments = "A long note that runs well past the seventy-five octets of a line, with ü and é "
                              "in it\r\nand a second line",
                  .birthday = runtime::makeDate(29, 2, 2000), .anniversary = runtime::makeDate(1, 1, 1801)};
  std::string text;
  contacts::appendVCard(text, contact);
  // Steps from one CRLF to the next. end - start leaves out the CRLF and counts bytes, so ü counts
  // as two.
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    EXPECT_LE(end - start, 75u) << text.substr(start, end - start);
  }
  const contacts::ReadResult read = readVCards(text);
  ASSERT_EQ(read.contacts.size(), 1u);
  EXPECT_EQ(read.contacts[0].contact, contact) << text;
}

struct MalformedCase {
  const char* what;
  std::string text;
  std::vector<std::size_t> cardLines;  // the cards read, by first line
  std::vector<std::string> problems;   // of the card on line 1, each a part of a message
  std::vector<std::size_t> faultLines;
};

TEST(VCardRead, ReportsMalformedCardsWithTheirLinesAndReadsTheOthers) {
  const std::string good = "BEGIN:VCARD\nN:Good;One\nEND:VCARD\n";
  const std::vector<MalformedCase> cases = {
      {"a line without a colon", "BEGIN:VCARD\nN:Bad;One\nthis is not a property\nEND:VCARD\n" + good, {1, 5},
       {"line 3: \"this is not a property\" is not a property"}, {}},
      {"a card without END", "BEGIN:VCARD\nN:Bad;One\n" + good, {1, 3}, {"line 3: a new card begins"}, {}},
      {"the file ends inside a card", "BEGIN:VCARD\nN:Bad;One\n", {1}, {"no END:VCARD"}, {}},
      {"broken quoted-printable", "BEGIN:VCARD\nN;ENCODING=QUOTED-PRINTABLE:B=ZZad\nEND:VCARD\n" + good, {1, 4},
       {"line 2: N has \"=\" not followed by two hexadecimal digits"}, {}},
      {"broken base64 photo", "BEGIN:VCARD\nN:Bad;One\nPHOTO;ENCODING=b:ab$cd\nEND:VCARD\n" + good, {1, 5},
       {"line 3: PHOTO has a base64 value that is not base64"}, {}},
      {"not UTF-8", "BEGIN:VCARD\nN:B\xE9;One\nEND:VCARD\n" + good, {1, 4}, {"line 2: N is not valid UTF-8"}, {}},
      {"an unknown character set", "BEGIN:VCARD\nN;CHARSET=KOI8-R:Bad;One\nEND:VCARD\n" + good, {1, 4},
       {"line 2: N is in the character set KOI8-R"}, {}},
      {"a date that is no date", "BEGIN:VCARD\nN:Bad;One\nBDAY:1999-02-30\nANNIVERSARY:1700-01-01\nEND:VCARD\n" + good,
       {1, 6}, {"line 3: Birthday \"1999-02-30\" is not a date of the calendar", "line 4: Anniversary \"1700-01-01\" lies outside"}, {}},
      {"text before and between cards", "garbage\nmore\n" + good + "junk\n" + good, {3, 7}, {}, {1, 6}},
  };
  for (const MalformedCase& c : cases) {
    const contacts::ReadResult read = readVCards(c.text);
    std::vector<std::size_t> lines, faults;
    for (const auto& card : read.contacts) lines.push_back(card.line);
    for (const auto& fault : read.faults) faults.push_back(fault.line);
    EXPECT_EQ(lines, c.cardLines) << c.what;
    EXPECT_EQ(faults, c.faultLines) << c.what;
    if (read.contacts.empty()) continue;
    const auto& first = read.contacts.front();
    // Equal counts rule out extra problems, and the ASSERT keeps the index below within both
    // lists.
    ASSERT_EQ(first.problems.size(), c.problems.size()) << c.what;
    for (std::size_t i = 0; i < c.problems.size(); ++i) {
      EXPECT_NE(first.problems[i].find(c.problems[i]), std::string::npos) << c.what << ": " << first.problems[i];
    }
    // Where problems are expected, card 0 is the bad one and is passed over; with none expected,
    // every card must be the good one.
    for (std::size_t i = c.problems.empty() ? 0 : 1; i < read.contacts.size(); ++i) {
      EXPECT_TRUE(read.contacts[i].problems.empty()) << c.what;
      EXPECT_EQ(read.contacts[i].contact.lastName, "Good") << c.what;
    }
  }
}

}  // namespace
