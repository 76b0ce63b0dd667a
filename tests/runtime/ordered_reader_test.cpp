// The ordered reader on a real file: reading both ways in key order from the
// start and from a key value, its own current record surviving other
// statements on the same file, reset, reget and forget.
#include "runtime/ordered_reader.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data/zorb.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"

namespace {

// The last name in the record without its trailing blanks. For an all-blank field the search gives
// npos, which plus 1 wraps to 0, so the result is empty.
std::string lastName() {
  std::string name = data::ZOR_LAST_NAME.get();
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

class OrderedReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory.isValid());
    previous = QDir::currentPath();
    // Done before the file is created, so that relative names fall into the temporary directory.
    // TearDown closes the file first and then goes back.
    QDir::setCurrent(directory.path());
    statements::Create(data::zorb);
    ASSERT_EQ(zdb::lastErrorCode(), 0);
    statements::Open(data::zorb, 0x42);
    ASSERT_EQ(zdb::lastErrorCode(), 0);
    // Added out of alphabetical order, so that reading in key order cannot be confused with
    // reading in order of entry.
    for (const char* name : {"Dunn", "Baker", "Evans", "Adams", "Cole"}) {
      data::clearRecord(data::zorb);
      data::ZOR_LAST_NAME.set(name);
      statements::Add(data::zorb);
      ASSERT_EQ(zdb::lastErrorCode(), 0);
    }
  }
  void TearDown() override {
    statements::Close(data::zorb);
    QDir::setCurrent(previous);
  }
  // Steps until the reader reports the end, copying each name before the next step overwrites the
  // shared record.
  std::vector<std::string> readAll(bool forward) {
    std::vector<std::string> names;
    while (forward ? reader.next() : reader.previous()) names.push_back(lastName());
    return names;
  }

  QTemporaryDir directory;
  QString previous;
  runtime::OrderedReader reader{data::zorb, data::ZOR_KEY_LAST_NAME.declaration()};
};

TEST_F(OrderedReaderTest, ReadsInKeyOrderBothWays) {
  reader.startAtBeginning();
  EXPECT_EQ(readAll(true), (std::vector<std::string>{"Adams", "Baker", "Cole", "Dunn", "Evans"}));
  EXPECT_NE(zdb::lastErrorCode(), 0);
  // The same start serves both directions: previous() from here begins with the last record.
  reader.startAtBeginning();
  EXPECT_EQ(readAll(false), (std::vector<std::string>{"Evans", "Dunn", "Cole", "Baker", "Adams"}));
}

TEST_F(OrderedReaderTest, StartsAtAKeyValueWithoutRegardToCase) {
  data::ZOR_LAST_NAME.set("c");
  reader.startAtValue();
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(lastName(), "Cole");
  // Set again because reading Cole overwrote the field. From "c", next() gives Cole and previous()
  // gives Baker, the neighbours on either side.
  data::ZOR_LAST_NAME.set("c");
  reader.startAtValue();
  ASSERT_TRUE(reader.previous());
  EXPECT_EQ(lastName(), "Baker");
}

TEST_F(OrderedReaderTest, KeepsItsOwnCurrentRecordAcrossOtherStatements) {
  reader.startAtBeginning();
  ASSERT_TRUE(reader.next());
  ASSERT_TRUE(reader.next());  // Baker
  const std::string baker = reader.position();
  // Someone else walks the same file to its end.
  statements::SetKey(data::zorb, data::ZOR_KEY_LAST_NAME);
  // Moves the file's own position to the far end; the reader must still go on from Baker.
  statements::Previous(data::zorb);
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(lastName(), "Cole");
  ASSERT_TRUE(reader.previous());
  EXPECT_EQ(lastName(), "Baker");
  EXPECT_EQ(reader.position(), baker);

  // After a reset the next read returns the saved record itself, not the one following it.
  reader.reset(baker);
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(lastName(), "Baker");  // the record at the position itself
}

TEST_F(OrderedReaderTest, RegetAndForgetLeaveNoCurrentRecord) {
  reader.startAtBeginning();
  ASSERT_TRUE(reader.next());
  const std::string adams = reader.position();
  ASSERT_TRUE(reader.next());
  // Loads Adams into the record without making it current, so position() is empty and sets error
  // 33.
  ASSERT_TRUE(reader.reget(adams));
  EXPECT_EQ(lastName(), "Adams");
  EXPECT_EQ(reader.position(), "");
  EXPECT_EQ(zdb::lastErrorCode(), 33);
  EXPECT_FALSE(reader.next());  // it must be reset or restarted first

  reader.reset(adams);
  ASSERT_TRUE(reader.next());
  // Drops the current record that the reset and read had just established, so stepping fails
  // again.
  reader.forget();
  EXPECT_EQ(reader.position(), "");
  EXPECT_FALSE(reader.previous());
}

}  // namespace
