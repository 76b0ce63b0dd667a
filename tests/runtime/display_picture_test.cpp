// Display pictures: what windows, lists and reports show, and what an entry
// accepts and refuses.
#include "runtime/display_picture.h"

#include <gtest/gtest.h>

#include "runtime/date_time.h"

namespace runtime {
namespace {

// Checks display pictures in both directions: fromSpec reads the spec, format turns a stored value
// into the shown text, and parse turns typed text into a value or a refusal with its message. The
// tables of values go through the helper picture, while the two tests of specs call fromSpec
// themselves. Dates and times are whole numbers built with makeDate and makeTime, and kNoDate and
// kNoTime stand for an empty entry. The last test chains format and parse to show that they agree.
DisplayPicture picture(std::string_view spec) {
  std::optional<DisplayPicture> p = DisplayPicture::fromSpec(spec);
  EXPECT_TRUE(p.has_value()) << spec;
  // An unknown spec has already failed the test above; the one-character text picture only lets
  // the rest of the table run. The fallback is built on every call, so "s1" itself must stay a
  // valid spec.
  return p.value_or(*DisplayPicture::fromSpec("s1"));
}

TEST(DisplayPicture, ReadsEveryPictureOfTheProgram) {
  struct Case {
    const char* spec;
    DisplayPicture::Kind kind;
    bool isText;
    int width;
  };
  using K = DisplayPicture::Kind;
  // The "@" signs may stand on both sides, in front only or not at all, and the letter may be of
  // either case. The width counts the characters of the longest text: 18 for d4, as in "September
  // 30, 2099", 10 for t6, as in "12:00:01AM", and 10 for the pattern with its dash. A pattern
  // counts as text, a date or time does not.
  const Case cases[] = {
      {"@s15@", K::Text, true, 15}, {"@S15", K::Text, true, 15},  {"S15", K::Text, true, 15},
      {"s10", K::Text, true, 10},   {"s31", K::Text, true, 31},   {"S2", K::Text, true, 2},
      {"n4", K::Number, false, 4},  {"n5", K::Number, false, 5},  {"N5.1", K::Number, false, 5},
      {"d1", K::Date, false, 10},   {"D1", K::Date, false, 10},   {"@d2", K::Date, false, 10},
      {"d4", K::Date, false, 18},   {"t3", K::Time, false, 7},    {"T3", K::Time, false, 7},
      {"@t6@", K::Time, false, 10}, {"P#####-####P", K::Pattern, true, 10},
  };
  for (const Case& c : cases) {
    std::optional<DisplayPicture> p = DisplayPicture::fromSpec(c.spec);
    ASSERT_TRUE(p.has_value()) << c.spec;
    EXPECT_EQ(p->kind(), c.kind) << c.spec;
    EXPECT_EQ(p->isText(), c.isText) << c.spec;
    EXPECT_EQ(p->width(), c.width) << c.spec;
  }
}

TEST(DisplayPicture, RefusesUnknownPictures) {
  // Several of these come close to pictures that are read: "t36" begins like t3, "N5." lacks the
  // digit after its point and "P###" its closing letter. A spec must fit as a whole, not just at
  // its start.
  for (const char* spec : {"", "@", "@@", "s", "s0", "sx", "x5", "d3", "d", "t1", "t36", "n", "n3.2", "N5.", "P###",
                           "P12P", "n99"}) {
    EXPECT_FALSE(DisplayPicture::fromSpec(spec).has_value()) << spec;
  }
}

// The value may be a whole number or a text whatever the picture is, so the table can put a number
// under s10 and a text under N5.1 or d1.
struct FormatCase {
  const char* spec;
  PictureValue value;
  const char* shown;
};

TEST(DisplayPicture, Formats) {
  // What does not fit is never cut for numbers: 12345 under n4 shows "####", and 1000 under N5.1
  // would need the six characters of "1000.0". Rounding comes before that check, so "99.96"
  // becomes "100.0" and just fits. Texts are cut instead, and lose trailing but not leading
  // blanks. A date or time out of range shows "?", none at all shows nothing. Times drop what the
  // picture leaves out without rounding, so 23:59:59.99 is "11:59PM" under t3.
  const FormatCase cases[] = {
      {"S15", std::string("Smith          "), "Smith"},
      {"s10", std::string("  Anne    "), "  Anne"},
      {"S5", std::string("Longer than five"), "Longe"},
      {"s20", std::string(20, ' '), ""},
      {"s10", std::int32_t{42}, "42"},
      {"n4", std::int32_t{2005}, "2005"},
      {"n4", std::int32_t{7}, "   7"},
      {"n4", std::int32_t{12345}, "####"},
      {"n5", std::int32_t{1}, "    1"},
      {"N5.1", std::int32_t{0}, "  0.0"},
      {"N5.1", std::int32_t{100}, "100.0"},
      {"N5.1", std::string("45.25"), " 45.3"},
      {"N5.1", std::string("33.33"), " 33.3"},
      {"N5.1", std::string("99.96"), "100.0"},
      {"N5.1", std::int32_t{1000}, "#####"},
      {"d2", makeDate(2, 1, 2005), "1/02/2005"},
      {"d2", makeDate(31, 12, 2099), "12/31/2099"},
      {"d2", std::int32_t{kNoDate}, ""},
      {"d1", makeDate(2, 1, 1905), "1/02/05"},
      {"d1", makeDate(25, 12, 1999), "12/25/99"},
      {"d1", makeDate(2, 1, 2005), "1/02/2005"},  // "05" would read back as 1905
      {"d4", makeDate(2, 1, 2005), "January 2, 2005"},
      {"d4", makeDate(30, 9, 2099), "September 30, 2099"},
      {"d4", makeDate(29, 2, 2000), "February 29, 2000"},
      {"d2", std::int32_t{-3}, "?"},
      {"d2", std::int32_t{kLastExactDate + 1}, "?"},
      {"t3", makeTime(9, 30, 0, 0), "9:30AM"},
      {"t3", makeTime(21, 5, 0, 0), "9:05PM"},
      {"T3", makeTime(0, 0, 0, 0), "12:00AM"},
      {"t3", makeTime(12, 0, 0, 0), "12:00PM"},
      {"t3", makeTime(23, 59, 59, 99), "11:59PM"},
      {"t3", std::int32_t{kNoTime}, ""},
      {"t6", makeTime(21, 30, 15, 50), "9:30:15PM"},
      {"t6", makeTime(0, 0, 1, 0), "12:00:01AM"},
      {"t6", std::int32_t{kLastTime + 1}, "?"},
      {"P#####-####P", std::string("123456789 "), "12345-6789"},
      {"P#####-####P", std::string("12345-6789"), "12345-6789"},
      {"P#####-####P", std::string("12345     "), "12345"},
      {"P#####-####P", std::string("          "), ""},
      {"P#####-####P", std::string("K1A 0B1   "), "K1A 0B1"},  // foreign code: shown as it stands
      // a date or time picture on a text field
      {"d1", std::string("72687"), "1/01/2000"},
      {"D1", std::string("1/2/05              "), "1/02/05"},
      {"d1", std::string("next week           "), "next week"},
      {"d1", std::string(20, ' '), ""},
      {"t3", std::string("21:30"), "9:30PM"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(picture(c.spec).format(c.value), c.shown) << c.spec << " shown as \"" << c.shown << "\"";
  }
}

// The type of the expected value counts too: n4 yields a whole number, while N5.1 yields a text
// with its one decimal, so "7" is stored as "7.0".
struct ParseCase {
  const char* spec;
  const char* typed;
  PictureValue value;
};

TEST(DisplayPicture, ReadsWhatAUserTypes) {
  // An empty entry is accepted everywhere and gives the picture's own nothing: "", 0, kNoDate or
  // kNoTime. Dates in figures are read month first, unless the year leads as in "2005-01-02"; with
  // a month name the day may come first. "12:00AM" is midnight, the value 1, but "0:00" counts as
  // no time. "00:00:01" gives 101, a hundred hundredths plus the 1 that midnight starts at.
  const ParseCase cases[] = {
      {"S15", "Smith", std::string("Smith")},
      {"s15", "", std::string("")},
      {"s3", "Jan", std::string("Jan")},
      {"n4", "2005", std::int32_t{2005}},
      {"n4", " 12 ", std::int32_t{12}},
      {"n4", "", std::int32_t{0}},
      {"n4", "-12", std::int32_t{-12}},
      {"N5.1", "45.25", std::string("45.3")},
      {"N5.1", "7", std::string("7.0")},
      {"d2", "1/2/05", makeDate(2, 1, 1905)},  // a two-digit year is 19yy
      {"d2", "1/2/2005", makeDate(2, 1, 2005)},
      {"d2", "01/02/2005", makeDate(2, 1, 2005)},
      {"d2", "1-2-2005", makeDate(2, 1, 2005)},
      {"d1", "12.25.99", makeDate(25, 12, 1999)},
      {"d2", "2/29/2000", std::int32_t{72746}},
      {"d2", "12/31/2099", std::int32_t{kLastExactDate}},
      {"d2", "12/29/1800", std::int32_t{1}},
      {"d2", "", std::int32_t{kNoDate}},
      {"d2", "   ", std::int32_t{kNoDate}},
      {"d4", "January 2, 2005", makeDate(2, 1, 2005)},
      {"d4", "jan 2 2005", makeDate(2, 1, 2005)},
      {"d4", "2 Sept 2005", makeDate(2, 9, 2005)},
      {"d4", "February 29, 2000", std::int32_t{72746}},
      {"d4", "1/2/2005", makeDate(2, 1, 2005)},
      {"t3", "9:30am", makeTime(9, 30, 0, 0)},
      {"t3", "9:30 PM", makeTime(21, 30, 0, 0)},
      {"t3", "9:30PM", makeTime(21, 30, 0, 0)},
      {"t3", "21:30", makeTime(21, 30, 0, 0)},
      {"t3", "9 pm", makeTime(21, 0, 0, 0)},
      {"t3", "9:30 p.m.", makeTime(21, 30, 0, 0)},
      {"t3", "12:15am", makeTime(0, 15, 0, 0)},
      {"t3", "12:00AM", std::int32_t{1}},  // midnight, as it is shown
      {"d2", "2005-01-02", makeDate(2, 1, 2005)},
      {"t3", "12:15pm", makeTime(12, 15, 0, 0)},
      {"T3", "23:59", makeTime(23, 59, 0, 0)},
      {"t6", "00:00:01", std::int32_t{101}},
      {"t6", "9:30:15PM", makeTime(21, 30, 15, 0)},
      {"t6", "00:00:00", std::int32_t{kNoTime}},  // all zeros: no time, not midnight
      {"t3", "0:00", std::int32_t{kNoTime}},
      {"t3", "", std::int32_t{kNoTime}},
      {"P#####-####P", "12345-6789", std::string("12345-6789")},
      {"P#####-####P", "123456789", std::string("12345-6789")},
      {"P#####-####P", "12345", std::string("12345")},
      {"P#####-####P", "", std::string("")},
  };
  for (const ParseCase& c : cases) {
    DisplayPicture::Input input = picture(c.spec).parse(c.typed);
    // The message is printed with the failure, so a wrongly refused entry tells its reason.
    EXPECT_TRUE(input.ok) << c.spec << " \"" << c.typed << "\": " << input.message;
    EXPECT_EQ(input.value, c.value) << c.spec << " \"" << c.typed << "\"";
  }
}

TEST(DisplayPicture, RefusesWhatItCannotRead) {
  struct Refusal {
    const char* spec;
    const char* typed;
    const char* message;
  };
  // Numbers are measured as they would be shown, so "1000" is too long for N5.1 because of its
  // added ".0", and a row of 24 digits is reported as too large like any other. With am or pm the
  // hour must be 1 to 12, which refuses "0:00am" and "13:00pm". A bare "9" is no time, although "9
  // pm" is. The pattern takes five or nine digits with the dash only after the fifth, so
  // "1234-56789" fails despite its nine digits.
  const Refusal cases[] = {
      {"s5", "Too long", "Entry too long: at most 5 characters"},
      {"n4", "12a", "Invalid number"},
      {"n4", "12345", "Number too large: at most 4 characters"},
      {"N5.1", "1000", "Number too large: at most 5 characters"},
      {"n4", "-", "Invalid number"},
      {"n4", "1.2.3", "Invalid number"},
      {"N5.1", "123456789012345678901234", "Number too large: at most 5 characters"},
      {"t3", "0:00am", "Invalid time"},
      {"d2", "2005-13-02", "Invalid date"},
      {"d2", "2/30/2005", "Invalid date"},
      {"d2", "2/29/1900", "Invalid date"},  // 1900 is not a leap year
      {"d2", "2/29/2005", "Invalid date"},
      {"d2", "13/1/2005", "Invalid date"},
      {"d2", "0/1/2005", "Invalid date"},
      {"d2", "1/0/2005", "Invalid date"},
      {"d2", "1/2/205", "Invalid date"},
      {"d2", "1/1/2100", "Invalid date"},
      {"d2", "12/28/1800", "Invalid date"},  // that is the value 0, no date
      {"d2", "1/2", "Invalid date"},
      {"d2", "1/2/2005/7", "Invalid date"},
      {"d2", "1/2/2005x", "Invalid date"},
      {"d2", "tomorrow", "Invalid date"},
      {"d4", "Ja 2 2005", "Invalid date"},
      {"d4", "Januaryy 2 2005", "Invalid date"},
      {"d2", "1+2+2005", "Invalid date"},
      {"t3", "24:00", "Invalid time"},
      {"t3", "9:60", "Invalid time"},
      {"t6", "9:30:60", "Invalid time"},
      {"t3", "13:00pm", "Invalid time"},
      {"t3", "0:30am", "Invalid time"},
      {"t3", "9", "Invalid time"},
      {"t3", "9:30 xm", "Invalid time"},
      {"t3", "am 9:30", "Invalid time"},
      {"t3", "1:2:3:4", "Invalid time"},
      {"t3", "930", "Invalid time"},
      {"P#####-####P", "1234", "Invalid entry: type it as #####-####"},
      {"P#####-####P", "1234567890", "Invalid entry: type it as #####-####"},
      {"P#####-####P", "1234-56789", "Invalid entry: type it as #####-####"},
      {"P#####-####P", "12345/6789", "Invalid entry: type it as #####-####"},
  };
  for (const Refusal& c : cases) {
    DisplayPicture::Input input = picture(c.spec).parse(c.typed);
    EXPECT_FALSE(input.ok) << c.spec << " \"" << c.typed << "\"";
    // The wording is compared exactly, so a changed message needs its row in the table changed
    // too.
    EXPECT_EQ(input.message, c.message) << c.spec << " \"" << c.typed << "\"";
  }
}

TEST(DisplayPicture, WhatIsShownReadsBackTheSame) {
  // An entry accepted unchanged must not alter the value it shows.
  for (const char* spec : {"d1", "d2", "d4"}) {
    // The dates sit where a mistake is likely: the first value that is a date, 1 January 1801, the
    // day after 28 February 1900, 29 February 2000 and the last exact day. The years 1905 and 2005
    // are both there because d1 shortens only the first to two digits.
    for (std::int32_t date : {std::int32_t{1}, std::int32_t{4}, std::int32_t{36222}, makeDate(2, 1, 1905),
                              makeDate(2, 1, 2005), std::int32_t{72746}, std::int32_t{kLastExactDate}}) {
      DisplayPicture p = picture(spec);
      DisplayPicture::Input input = p.parse(p.format(date));
      EXPECT_TRUE(input.ok) << spec << " " << date;
      EXPECT_EQ(input.value, PictureValue{date}) << spec << " " << p.format(date);
    }
  }
  // These times are whole minutes, since t3 shows no seconds and could not give them back.
  // Midnight is among them: it is shown as "12:00AM" and must return as 1, not as no time.
  for (std::int32_t time : {makeTime(0, 0, 0, 0), makeTime(0, 1, 0, 0), makeTime(9, 30, 0, 0), makeTime(12, 0, 0, 0),
                            makeTime(23, 59, 0, 0)}) {
    DisplayPicture p = picture("t3");
    EXPECT_EQ(p.parse(p.format(time)).value, PictureValue{time}) << p.format(time);
  }
  DisplayPicture seconds = picture("t6");
  // Seconds are set because t6 shows them; the hundredths stay 0 as no picture here shows those.
  std::int32_t time = makeTime(13, 14, 15, 0);
  EXPECT_EQ(seconds.parse(seconds.format(time)).value, PictureValue{time});
}

}  // namespace
}  // namespace runtime
