/*
 * Checks the declarations of the five data files against tables written out by hand, then the
 * buffers and key entries that rest on them. The layout test parses each file's record descriptor,
 * compares it field by field with expectedFiles() and builds a table schema from the same
 * declaration. A second table does this for the keys. The remaining tests write into the record
 * buffers, which are global and shared between tests, so they clear a record before filling it. A
 * change to a declared field, memo or key needs the matching change in these tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "data/file_list.h"
#include "zdb/definition_stream.h"
#include "zdb/error_codes.h"
#include "zdb/key_value.h"
#include "zdb/record_kinds.h"
#include "zdb/row_fields.h"
#include "zdb/table_schema.h"

namespace {

using namespace data;

// One field as the parsed descriptor must give it, with offset and size in bytes from the start of
// the record.
struct ExpectedField {
  const char* name;
  std::uint16_t offset, size;
  std::uint8_t type;
};
// Short forms that keep the layout tables readable: S marks a text field and L a four-byte long.
constexpr std::uint8_t S = zdb::kString, L = zdb::kLong;

struct ExpectedFile {
  DataFile* file;
  const char* label;
  const char* fileName;
  std::uint32_t recordLength;
  std::uint8_t attributes;
  std::vector<ExpectedField> fields;
  // Name and size of each memo. Memos are not part of recordLength: zorb ends at 552 + 20 = 572,
  // without the 200 bytes of its comments.
  std::vector<std::pair<const char*, std::uint16_t>> memos;
};

// The table is built once, on the first call, and refers to the global files by pointer, so the
// tests look at the real declarations and not at copies.
const std::vector<ExpectedFile>& expectedFiles() {
  static const std::vector<ExpectedFile> files = {
      {&zorb, "zorb", "zorb.dat", 572, zdb::kMayCreate | zdb::kOemCharSet,
       {{"ZOR:LAST_NAME", 0, 15, S},    {"ZOR:FIRST_NAME", 15, 10, S}, {"ZOR:ADDRESS", 25, 20, S},
        {"ZOR:APT", 45, 5, S},          {"ZOR:CITY", 50, 20, S},       {"ZOR:STATE", 70, 2, S},
        {"ZOR:ZIP", 72, 10, S},         {"ZOR:TELEPHONE", 82, 15, S},  {"ZOR:FAX", 97, 15, S},
        {"ZOR:RELATIONSHIP", 112, 20, S}, {"ZOR:ON1", 132, 20, S},     {"ZOR:ON2", 152, 20, S},
        {"ZOR:ON3", 172, 20, S},        {"ZOR:ON4", 192, 20, S},       {"ZOR:ON5", 212, 20, S},
        {"ZOR:ON6", 232, 20, S},        {"ZOR:ON7", 252, 20, S},       {"ZOR:DOB", 272, 9, S},
        {"ZOR:DOB2", 281, 20, S},       {"ZOR:DOB3", 301, 20, S},      {"ZOR:DOB1", 321, 8, S},
        {"ZOR:DOB4", 329, 8, S},        {"ZOR:DOB5", 337, 8, S},       {"ZOR:DOB6", 345, 8, S},
        {"ZOR:DOB7", 353, 8, S},        {"ZOR:SD1", 361, 20, S},       {"ZOR:SD", 381, 20, S},
        {"ZOR:SD2", 401, 20, S},        {"ZOR:SD3", 421, 20, S},       {"ZOR:SD4", 441, 20, S},
        {"ZOR:SD5", 461, 20, S},        {"ZOR:SD6", 481, 20, S},       {"ZOR:SD7", 501, 20, S},
        {"ZOR:IMAGE", 521, 31, S},      {"ZOR:COUNTRY", 552, 20, S}},
       {{"ZOR:COMMENTS", 200}}},
      {&ASSOC, "ASSOC", "assoc.dat", 86, zdb::kMayCreate,
       {{"ASS:LAST_NAME", 0, 20, S}, {"ASS:SPECIALD", 20, 8, S}, {"ASS:SPECIAL", 28, 30, S},
        {"ASS:FIRST_NAME", 58, 20, S}, {"ASS:MEETT", 78, 4, L}, {"ASS:MEETD", 82, 4, L}},
       {{"ASS:COMMENTS", 100}}},
      {&RELATIONS, "RELATIONS", "REL.DAT", 140, zdb::kMayCreate,
       {{"REL:RELATION", 0, 20, S}, {"REL:ANNIVERSARY", 20, 4, L}, {"REL:BIRTHDAY", 24, 4, L},
        {"REL:OTHER1", 28, 20, S}, {"REL:OTHER2", 48, 20, S}, {"REL:OTHER3", 68, 20, S},
        {"REL:OTHERD1", 88, 4, L}, {"REL:OTHERD2", 92, 4, L}, {"REL:OTHERD3", 96, 4, L},
        {"REL:LAST_NAME", 100, 20, S}, {"REL:FIRST_NAME", 120, 20, S}},
       {{"REL:COMMENTS", 100}}},
      {&Specials_Days, "Specials_Days", "sdays.dat", 52, zdb::kMayCreate,
       {{"SPE:S_DAY", 0, 20, S}, {"SPE:DATE:", 20, 12, S}, {"SPE:LAST_NAME", 32, 20, S}},
       {}},
      {&bug_report, "bug_report", "wzorb60.bug", 140, zdb::kMayCreate,
       {{"BUG:LAST_NAME", 0, 20, S}, {"BUG:AUTHORAZATION_NO", 20, 20, S}, {"BUG:BUG", 40, 20, S},
        {"BUG:DESCRIPTION", 60, 20, S}, {"BUG:SUGGESTIONS", 80, 20, S}, {"BUG:ERR_MESSAGE", 100, 20, S},
        {"BUG:DATE", 120, 20, S}},
       {{"BUG:DESC", 100}, {"BUG:SUG", 100}}},
  };
  return files;
}

TEST(DataFiles, DeclarationsMatchTheRecordLayouts) {
  for (const ExpectedFile& e : expectedFiles()) {
    SCOPED_TRACE(e.label);
    const DataFile& f = *e.file;
    EXPECT_EQ(f.label, e.label);
    EXPECT_EQ(f.fileName, e.fileName);
    EXPECT_EQ(f.driver, "ZDB");
    EXPECT_TRUE(f.owner.empty() && f.driverText.empty());
    EXPECT_EQ(f.attributes, e.attributes);
    EXPECT_EQ(f.recordLength, e.recordLength);
    EXPECT_EQ(f.record.size(), e.recordLength);
    EXPECT_EQ(f.useCount, 0);

    std::vector<zdb::FieldDescriptor> parsed;
    ASSERT_EQ(zdb::parseRecordDescriptor(f.recordDescriptor, f.recordLength, parsed), zdb::kOk);
    // Must stop the test on a mismatch, because the loop indexes both lists with the same number.
    ASSERT_EQ(parsed.size(), e.fields.size());
    // Holds where the previous field ended, which is where the next must begin. In zorb the last
    // name covers 0 to 14, so the first name has to start at 15.
    std::uint32_t end = 0;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      SCOPED_TRACE(e.fields[i].name);
      EXPECT_EQ(parsed[i].name, e.fields[i].name);
      EXPECT_EQ(parsed[i].offset, e.fields[i].offset);
      EXPECT_EQ(parsed[i].size, e.fields[i].size);
      EXPECT_EQ(parsed[i].type, e.fields[i].type);
      EXPECT_FALSE(parsed[i].overlay);
      EXPECT_EQ(parsed[i].offset, end);  // no gaps, no overlaps
      end = parsed[i].offset + parsed[i].size;
    }
    // The last field must end exactly at the record length; in Specials_Days that is 32 + 20 = 52.
    EXPECT_EQ(end, e.recordLength);

    ASSERT_EQ(f.memos.size(), e.memos.size());
    for (std::size_t i = 0; i < f.memos.size(); ++i) {
      EXPECT_EQ(f.memos[i].name, e.memos[i].first);
      EXPECT_EQ(f.memos[i].size, e.memos[i].second);
      EXPECT_EQ(f.memos[i].buffer.size(), e.memos[i].second);
    }
    zdb::TableSchema schema;
    EXPECT_EQ(zdb::buildTableSchema(f, schema), zdb::kOk);
    // A round trip: the schema is written out as a definition stream and must match itself when
    // compared, so writing and comparing agree for each of these files.
    EXPECT_EQ(zdb::compareDefinition(zdb::writeDefinitionStream(zdb::definitionOf(schema)), schema), zdb::kOk);
  }
}

TEST(DataFiles, KeysCarryTheirFlagsAndComponents) {
  constexpr std::uint8_t dup = zdb::kKeyDuplicates, opt = zdb::kKeyOptional, nocase = zdb::kKeyCaseInsensitive;
  struct ExpectedKey {
    KeyRef key;
    const char* name;
    std::uint8_t flags;
    // Field numbers counted from 1 in the order of the record: the 6 of ASS:BY_DATE is ASS:MEETD,
    // the sixth field of ASSOC, and the 10 of REL:BY_LAST_NAME is REL:LAST_NAME.
    std::vector<std::uint16_t> components;
  };
  // BUG:KEY_AUTHORAZATION_NO is the one key here without the duplicates flag. The checked update
  // of a bug report depends on that to refuse a number already in use.
  const ExpectedKey keys[] = {
      {ZOR_KEY_LAST_NAME, "ZOR:KEY_LAST_NAME", dup | nocase, {1}},
      {ASS_BY_LAST_NAME, "ASS:BY_LAST_NAME", dup | nocase, {1}},
      {ASS_BY_DATE, "ASS:BY_DATE", dup | opt | nocase, {6}},
      {ASS_BY_TIME, "ASS:BY_TIME", dup | opt | nocase, {5}},
      {REL_BY_RELATION, "REL:BY_RELATION", dup | nocase, {1, 2, 3}},
      {REL_BY_BIRTHDAY, "REL:BY_BIRTHDAY", dup | opt | nocase, {3}},
      {REL_BY_LAST_NAME, "REL:BY_LAST_NAME", dup | opt | nocase, {10}},
      {SPE_KEY_S_DAY, "SPE:KEY_S_DAY", dup | nocase, {1}},
      {SPE_KEY_DATE_, "SPE:KEY_DATE:", dup | nocase, {2}},
      {SPE_NAME, "SPE:NAME", dup | opt | nocase, {3}},
      {BUG_KEY_LAST_NAME, "BUG:KEY_LAST_NAME", dup | nocase, {1}},
      {BUG_KEY_AUTHORAZATION_NO, "BUG:KEY_AUTHORAZATION_NO", opt | nocase, {2}},
      {BUG_KEY_BUG, "BUG:KEY_BUG", dup | nocase, {3}},
  };
  for (const ExpectedKey& e : keys) {
    const zdb::KeyDeclaration& k = e.key;
    EXPECT_EQ(k.name, e.name);
    EXPECT_EQ(k.flags, e.flags) << e.name;
    EXPECT_EQ(k.components, e.components) << e.name;
    // The declaration and the reference to it must name the same file, or a lookup could pair a
    // key with the wrong record.
    EXPECT_EQ(k.file, e.key.file) << e.name;
  }
  // The loop above sees only keys listed in the table. Comparing the totals, 13 on both sides,
  // also catches a key that was declared but not listed.
  std::size_t declared = 0;
  for (DataFile* f : kDataFiles) declared += f->keys.size();
  EXPECT_EQ(declared, std::size(keys));
}

TEST(DataFiles, ClearingSetsTextToSpacesAndLongsToZero) {
  for (DataFile* f : kDataFiles) {
    // Filled with x first, so any byte that clearing leaves out is found, whatever the buffers
    // held before.
    std::fill(f->record.begin(), f->record.end(), 'x');
    for (auto& m : f->memos) std::fill(m.buffer.begin(), m.buffer.end(), 'x');
    clearRecord(*f);
    clearMemos(*f);
    for (const zdb::FieldDescriptor& field : f->fields) {
      const auto b = std::span(f->record).subspan(field.offset, field.size);
      // Text is empty as spaces, a long as zero bytes. Filling a long with spaces would give it a
      // large number instead of 0.
      const std::uint8_t empty = field.type == zdb::kString ? ' ' : 0;
      EXPECT_TRUE(std::all_of(b.begin(), b.end(), [&](std::uint8_t c) { return c == empty; })) << field.name;
    }
    for (const auto& m : f->memos) EXPECT_EQ(m.buffer, zdb::Bytes(m.size, ' ')) << m.name;
  }
  EXPECT_EQ(ASS_MEETD.get(), 0);
  EXPECT_EQ(ASS_LAST_NAME.get(), std::string(20, ' '));
}

TEST(Fields, TypedAccessToTheSharedBuffers) {
  clearRecord(ASSOC);
  ASS_LAST_NAME.set("Smith");
  // Values are padded to the size of the field, so five letters come back with 15 spaces in a
  // field of 20.
  EXPECT_EQ(ASS_LAST_NAME.get(), "Smith" + std::string(15, ' '));
  // The text is cut at 20 bytes. The field covers bytes 58 to 77, so byte 78, the first of
  // ASS:MEETT, shows whether the copy ran on.
  ASS_FIRST_NAME.set("A name much longer than twenty");
  EXPECT_EQ(ASS_FIRST_NAME.get(), "A name much longer t");
  EXPECT_EQ(ASSOC.record[78], 0);  // the cut text did not run into ASS:MEETT
  ASS_MEETD.set(72687);  // 1 January 2000
  // 72687 is 0x11BEF and is stored with its lowest byte first: EF, 1B, 01 from byte 82 on.
  EXPECT_EQ(ASSOC.record[82], 0xEF);
  EXPECT_EQ(ASSOC.record[83], 0x1B);
  EXPECT_EQ(ASSOC.record[84], 0x01);
  EXPECT_EQ(ASS_MEETD.get(), 72687);
  // A negative number checks that the sign survives, and reading ASS:MEETD again checks that its
  // neighbour in bytes 78 to 81 did not overwrite it.
  ASS_MEETT.set(-2);
  EXPECT_EQ(ASS_MEETT.get(), -2);
  EXPECT_EQ(ASS_MEETD.get(), 72687);

  BUG_SUG.set("Add a search");
  EXPECT_EQ(BUG_SUG.get(), "Add a search" + std::string(88, ' '));
  EXPECT_EQ(BUG_DESC.declaration().name, "BUG:DESC");
  clearRecord(ASSOC);
}

// The names file through its key: last names differing only in case sort
// together, and a typographic quote comes back from the OEM file as a plain one.
TEST(Fields, NamesFileKeyAndOemRow) {
  zdb::TableSchema schema;
  ASSERT_EQ(zdb::buildTableSchema(zorb, schema), zdb::kOk);
  const zdb::KeyDescriptor& key = schema.keys.at(0);
  std::vector<zdb::Bytes> entries;
  // Numbers run from 2 in the order of the names, so the expected list can be read back: Adams is
  // 3, Mueller 7, and the three spellings of Smith are 2, 5 and 8.
  std::uint32_t recordNumber = 2;
  for (const char* name : {"smith", "Adams", "SMITHERS", "Smith", "M\xFCller", "Mueller", "SMITH"}) {
    clearRecord(zorb);
    ZOR_LAST_NAME.set(name);
    entries.push_back(zdb::makeEntry(key, 1, zorb.record, recordNumber++).bytes);
  }
  // Entries are compared as plain bytes, so case folding and the order of letters must already be
  // in them. The record number stands at the end of an entry and decides between equal names.
  std::sort(entries.begin(), entries.end());
  std::vector<std::uint32_t> order;
  // The last four bytes of an entry are its record number, which tells which name ended up where.
  for (const zdb::Bytes& e : entries) order.push_back(zdb::idNumber(zdb::ByteView(e).last(4)));
  // Adams, Mueller, Müller, then the three Smiths in record order, SMITHERS.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 7, 6, 2, 5, 8, 4}));

  clearRecord(zorb);
  // The literal is split because B is a hexadecimal digit: written together, the escape would read
  // on past 92 and take it in.
  ZOR_LAST_NAME.set("O\x92" "Brien");  // O’Brien
  // Conversion is limited to the text fields of the record. The curly quote has no place in the
  // OEM character set, so it becomes a plain one on the way out and stays plain on the way back.
  const auto text = zdb::textRunsOf(zorb.fields);
  zdb::convertRowToOem(text, zorb.record);
  zdb::convertRowToAnsi(text, zorb.record);
  EXPECT_EQ(ZOR_LAST_NAME.get(), "O'Brien" + std::string(8, ' '));
  clearRecord(zorb);
}

}  // namespace
