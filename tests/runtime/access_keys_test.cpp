// Access letters: the defined texts in Qt's form.
#include "runtime/access_keys.h"

#include <gtest/gtest.h>

namespace {

// Compares accessKeyText with a table: the first single ampersand before a letter stays as Qt's
// key mark, other single ones are doubled to be shown, and pairs already doubled stay as they are.
TEST(AccessKeys, FirstAmpersandBeforeALetterMarksTheKeyAndOthersStayAsTheyStand) {
  const struct {
    const char* defined;
    const char* shown;
  } cases[] = {
      {"&Search & Add Records", "&Search && Add Records"},
      {"Find & Add", "Find && Add"},
      {"E&xit", "E&xit"},
      {"Bug Reporting", "Bug Reporting"},
      {"Salt && Pepper", "Salt && Pepper"},
      {"&A&B", "&A&&B"},
      {"End&", "End&&"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(runtime::accessKeyText(QString::fromUtf8(c.defined)), QString::fromUtf8(c.shown)) << c.defined;
}

}  // namespace
