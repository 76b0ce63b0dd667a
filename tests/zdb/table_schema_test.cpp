/*
 * Checks how a file declaration becomes a table schema, and how the text of a dynamic key is read
 * against one. The tests share a record of two fields, and the dynamic key test builds its schema
 * first because names are looked up there.
 */
#include <gtest/gtest.h>

#include "zdb/error_codes.h"
#include "zdb/table_schema.h"

namespace {

using namespace zdb;

// Field 1 is a string at bytes 0 to 19, field 2 an array of three longs from byte 20, which fills
// the 32 bytes: 20 + 3 * 4.
Bytes twoFields() {
  return RecordDescriptorBuilder().text(kString, 0, "T:NAME", 20).field(kLong, 20, "T:DATE", {3}).finish();
}

TEST(TableSchema, BuildsKeysFromFieldNumbers) {
  FileDeclaration d("t.dat", kMayCreate | kOemCharSet, 32, twoFields());
  // Declared components count fields from 1 and carry their flags in the same number, so 1 |
  // kDescending becomes field 0, descending, in the schema.
  d.addKey("T:BY_NAME", kKeyDuplicates | kKeyCaseInsensitive, {1 | kDescending});
  d.addMemo("T:NOTES", 300);
  TableSchema schema;
  ASSERT_EQ(buildTableSchema(d, schema), kOk);
  EXPECT_TRUE(schema.oem);
  EXPECT_EQ(schema.recordLength, 32);
  ASSERT_EQ(schema.keys.size(), 1u);
  const KeyDescriptor& key = schema.keys[0];
  EXPECT_EQ(key.charSet, charset::CharSet::kOem);
  ASSERT_EQ(key.components.size(), 1u);
  EXPECT_EQ(key.components[0].field, 0);
  EXPECT_EQ(key.components[0].size, 20);
  EXPECT_TRUE(key.components[0].descending);
  EXPECT_EQ(schema.memos.at(0).size, 300);
  EXPECT_EQ(d.keys[0].file, &d);
}

TEST(TableSchema, DeclarationErrors) {
  // Keys and memos are counts to declare, and every key gets the same components. With two fields,
  // component 2 is the array and 3 is already past the end.
  struct Case {
    const char* what;
    std::uint32_t recordLength;
    std::size_t keys, memos;
    std::vector<std::uint16_t> components;
    int error;
  };
  const Case cases[] = {
      {"240 keys, 255 memos", 32, 240, 255, {1}, kOk},
      {"241 keys", 32, 241, 0, {1}, kInvalidRecordDeclaration},
      {"256 memos", 32, 1, 256, {1}, kInvalidRecordDeclaration},
      {"record over 64000", 64001, 1, 0, {1}, kInvalidRecordDeclaration},
      {"array component", 32, 1, 0, {2}, kInvalidFieldTypeDescriptor},
      {"component 0", 32, 1, 0, {0}, kInvalidRecordDeclaration},
      {"component past the last field", 32, 1, 0, {3}, kInvalidRecordDeclaration},
  };
  for (const Case& c : cases) {
    FileDeclaration d("t.dat", kMayCreate, c.recordLength, twoFields());
    for (std::size_t i = 0; i < c.keys; ++i) d.addKey("T:K" + std::to_string(i), 0, c.components);
    for (std::size_t i = 0; i < c.memos; ++i) d.addMemo("T:M" + std::to_string(i), 10);
    TableSchema schema;
    EXPECT_EQ(buildTableSchema(d, schema), c.error) << c.what;
    // A refused declaration leaves no half-built schema behind.
    if (c.error != kOk) {
      EXPECT_TRUE(schema.fields.empty() && schema.keys.empty()) << c.what;
    }
  }
}

TEST(TableSchema, DynamicKeyComponentsFromText) {
  FileDeclaration d("t.dat", kMayCreate, 32, twoFields());
  TableSchema schema;
  ASSERT_EQ(buildTableSchema(d, schema), kOk);
  std::vector<KeyComponent> components;
  // Blanks and letter case do not matter, and a minus sign makes a component descending. The array
  // field is accepted here, though a declared key refuses it.
  ASSERT_EQ(parseDynamicComponents(schema, " -t:date , T:Name", components), kOk);
  ASSERT_EQ(components.size(), 2u);
  EXPECT_EQ(components[0].field, 1);
  EXPECT_TRUE(components[0].descending);
  EXPECT_EQ(components[1].field, 0);
  EXPECT_FALSE(components[1].descending);
  // The vector still holds the descending component from before, so this also shows that old
  // contents are replaced.
  ASSERT_EQ(parseDynamicComponents(schema, "+T:NAME", components), kOk);
  EXPECT_FALSE(components.at(0).descending);
  // One bad part fails the whole text: "T:NAME,T:NOPE" starts with a valid name, yet no component
  // is returned.
  for (const char* bad : {"T:NAME,T:NOPE", "NAME", "", "T:NAME,", "+", "T:NAME;T:DATE"}) {
    EXPECT_EQ(parseDynamicComponents(schema, bad, components), kInvalidIndexString) << bad;
    EXPECT_TRUE(components.empty()) << bad;
  }
}

}  // namespace
