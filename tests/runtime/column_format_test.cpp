// List column formats: every list of the program, and malformed formats.
#include "runtime/column_format.h"

#include <gtest/gtest.h>

namespace runtime {
namespace {

// Passes list formats to parseColumnFormat and compares either the columns it returns or its exact
// error text. A column is written as a width, an alignment letter, optional marks, an optional
// heading between "~" and a picture between "@", and the next column follows directly. Both tests
// walk a table and name the format in each failure.
struct ExpectedColumn {
  int width;
  bool separatorLine;
  bool resizable;
  const char* heading;
  const char* picture;
  DisplayPicture::Kind kind;
};

struct ListCase {
  const char* format;
  std::vector<ExpectedColumn> columns;
};

TEST(ColumnFormat, ReadsEveryListOfTheProgram) {
  using K = DisplayPicture::Kind;
  // The "|" gives the separator line and the "M" after it makes the column resizable. So
  // "20R|@n4@30C~~@d4@" is a column of 20 with a line but a fixed width, then one of 30 with
  // neither; a missing heading and an empty "~~" both read as "".
  const ListCase cases[] = {
      {"62L|M~Last Name~@S15@43L|M~First Name~@s10@52L|M~Telephone~@s15@",
       {{62, true, true, "Last Name", "S15", K::Text},
        {43, true, true, "First Name", "s10", K::Text},
        {52, true, true, "Telephone", "s15", K::Text}}},
      {"48L|M~Date~@d2@37L|M~Time:~@t3@",
       {{48, true, true, "Date", "d2", K::Date}, {37, true, true, "Time:", "t3", K::Time}}},
      {"47L|M~Date:~@d2@80L|M~Special Day~@s20@",
       {{47, true, true, "Date:", "d2", K::Date}, {80, true, true, "Special Day", "s20", K::Text}}},
      {"40L|M~Date~@d2@40L|M~Time~@t6@",
       {{40, true, true, "Date", "d2", K::Date}, {40, true, true, "Time", "t6", K::Time}}},
      {"80L~Special Day~@S20@", {{80, false, false, "Special Day", "S20", K::Text}}},
      {"80L|M~Last Name~@S20@80L|M~Authorazation NO~@S20@80L|M~BUG~@S20@",
       {{80, true, true, "Last Name", "S20", K::Text},
        {80, true, true, "Authorazation NO", "S20", K::Text},
        {80, true, true, "BUG", "S20", K::Text}}},
      {"20R|@n4@30C~~@d4@", {{20, true, false, "", "n4", K::Number}, {30, false, false, "", "d4", K::Date}}},
  };
  for (const ListCase& c : cases) {
    ColumnFormat format = parseColumnFormat(c.format);
    ASSERT_TRUE(format.ok()) << c.format << ": " << format.error;
    // Must stop on a different count, because the loop below indexes both lists by the expected
    // one.
    ASSERT_EQ(format.columns.size(), c.columns.size()) << c.format;
    for (std::size_t i = 0; i < c.columns.size(); ++i) {
      const ListColumn& column = format.columns[i];
      const ExpectedColumn& expected = c.columns[i];
      EXPECT_EQ(column.width, expected.width) << c.format << " column " << i + 1;
      EXPECT_EQ(column.separatorLine, expected.separatorLine) << c.format << " column " << i + 1;
      EXPECT_EQ(column.resizable, expected.resizable) << c.format << " column " << i + 1;
      EXPECT_EQ(column.heading, expected.heading) << c.format << " column " << i + 1;
      // The spec comes back without its "@" signs and with its letter case kept: "@S15@" gives
      // "S15", "@s10@" gives "s10".
      EXPECT_EQ(column.picture.spec(), expected.picture) << c.format << " column " << i + 1;
      EXPECT_EQ(column.picture.kind(), expected.kind) << c.format << " column " << i + 1;
    }
  }
  // Alignment has no place in the table above, so it is checked here; "20R@n4@" also shows that
  // the marks and the heading may be left out.
  EXPECT_EQ(parseColumnFormat("48L|M~Date~@d2@").columns[0].alignment, 'L');
  EXPECT_EQ(parseColumnFormat("20R@n4@").columns[0].alignment, 'R');
}

TEST(ColumnFormat, RefusesMalformedFormats) {
  struct Case {
    const char* format;
    const char* error;
  };
  // Positions count from 1 through the whole format, not from the start of each column. The first
  // column of the "@x9@" case fills 15 characters, so the "x" of the second stands at 29.
  // Something missing at the end is reported one past the last character, as 12 for the 11
  // characters of "48L|M~Date~".
  const Case cases[] = {
      {"", "The list format is empty"},
      {"L|M~Date~@d2@", "Invalid list format: column 1, position 1: a width expected"},
      {"0L~Date~@d2@", "Invalid list format: column 1, position 1: width out of range (1 to 9999)"},
      {"123456L~Date~@d2@", "Invalid list format: column 1, position 1: width out of range (1 to 9999)"},
      {"48|M~Date~@d2@", "Invalid list format: column 1, position 3: an alignment letter (L, R or C) expected"},
      {"48L|M~Date@d2@", "Invalid list format: column 1, position 6: the heading has no closing \"~\""},
      {"48L|M~Date~", "Invalid list format: column 1, position 12: a picture between \"@\" expected"},
      {"48L|M~Date~@d2", "Invalid list format: column 1, position 12: the picture has no closing \"@\""},
      {"48L|M~Date~@d2@37L|M~Time:~@x9@",
       "Invalid list format: column 2, position 29: unknown picture \"@x9@\""},
      {"48L|M~Date~@d2@37", "Invalid list format: column 2, position 18: an alignment letter (L, R or C) expected"},
      {"48L|X~Date~@d2@", "Invalid list format: column 1, position 5: a picture between \"@\" expected"},
  };
  for (const Case& c : cases) {
    ColumnFormat format = parseColumnFormat(c.format);
    EXPECT_FALSE(format.ok()) << c.format;
    // A refusal hands out no columns at all, even when the first column was well formed and only
    // the second failed.
    EXPECT_TRUE(format.columns.empty()) << c.format;
    EXPECT_EQ(format.error, c.error) << c.format;
  }
}

}  // namespace
}  // namespace runtime
