/*
 * Checks how memo text becomes chunk records and comes back from them. Trailing spaces are dropped
 * and the rest is cut every 256 bytes, each piece being stored under a key that gives its place.
 * Loading puts the chunks back by that place and pads with spaces. Along the way text may pass
 * through the OEM character set, and a new text is compared with the stored chunks to find which
 * to remove and insert.
 */
#include <gtest/gtest.h>

#include <string>

#include "zdb/memo_text.h"
#include "zdb/record_kinds.h"

namespace {

using namespace zdb;

TEST(MemoText, TrailingSpacesAreTrimmedAndTheRestCutInto256BytePieces) {
  Bytes text(700, ' ');
  // 600 letters are followed by 100 spaces, so the cut runs over 600 bytes: 256 + 256 + 88.
  for (std::size_t i = 0; i < 600; ++i) text[i] = static_cast<std::uint8_t>('a' + i % 26);
  const std::vector<MemoPiece> pieces = memoPieces(text);
  ASSERT_EQ(pieces.size(), 3u);
  const std::pair<std::uint16_t, std::size_t> expected[] = {{0, 256}, {256, 256}, {512, 88}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pieces[i].offset, expected[i].first);
    EXPECT_EQ(pieces[i].bytes.size(), expected[i].second);
    // The pieces point into the text itself, so they are valid only while its storage stays put.
    EXPECT_EQ(pieces[i].bytes.data(), text.data() + expected[i].first);
  }
  text.resize(300);
  EXPECT_EQ(memoPieces(text).size(), 2u);  // shortened to 300: no piece at 512 any more
  EXPECT_TRUE(memoPieces(Bytes(100, ' ')).empty());
  EXPECT_TRUE(memoPieces(Bytes{}).empty());
  EXPECT_EQ(memoPieces(Bytes(256, 'x')).size(), 1u);
}

TEST(MemoText, AssemblingFillsTheBufferWithSpacesAndCutsOversizedChunks) {
  TableSchema schema;
  schema.memos = {MemoDescriptor{"T:NOTES", std::nullopt, 300, 0}};
  const Bytes first(256, 'a'), second = {'b', 'c'}, beyond(10, 'z');
  auto chunk = [](std::uint16_t offset, const Bytes& bytes) { return memoChunkRecord({1, 2, 0, offset}, bytes); };
  Bytes buffer(300, 0);
  // The chunks come out of order, and the one at 512 starts past the 300-byte buffer, so none of
  // its bytes may land there. The buffer begins as zeros, which shows that the 42 spaces after
  // "bc" (300 - 258) were written by the load.
  loadMemo(schema, 0, {chunk(256, second), chunk(0, first), chunk(512, beyond)}, buffer);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 256), std::string(256, 'a'));
  EXPECT_EQ(std::string(buffer.begin() + 256, buffer.end()), "bc" + std::string(42, ' '));
  Bytes small(100, 0);
  loadMemo(schema, 0, {chunk(0, first)}, small);  // a chunk longer than the declared size
  EXPECT_EQ(small, Bytes(100, 'a'));
}

TEST(MemoText, OemConversionUnlessBinary) {
  TableSchema oem;
  oem.oem = true;
  const MemoDescriptor text{"T:NOTES", std::nullopt, 10, 0}, binary{"T:DATA", std::nullopt, 10, 2};
  Bytes a = {0xE9, 0x93}, b = a, c = a;
  convertMemoToOem(oem, text, a);
  // 0xE9 has an OEM counterpart, 0x82; 0x93 has none and falls back to a plain quote.
  EXPECT_EQ(a, (Bytes{0x82, '"'}));
  convertMemoToOem(oem, binary, b);
  EXPECT_EQ(b, (Bytes{0xE9, 0x93}));
  convertMemoToOem(TableSchema{}, text, c);
  EXPECT_EQ(c, (Bytes{0xE9, 0x93}));
  // The way back restores 0xE9 but cannot recover 0x93, so the conversion loses such characters
  // for good.
  convertMemoToAnsi(oem, text, a);
  EXPECT_EQ(a, (Bytes{0xE9, '"'}));
}

TEST(MemoText, ReplacingChangesOnlyTheChunksThatDiffer) {
  TableSchema schema;
  schema.memos = {MemoDescriptor{"T:NOTES", std::nullopt, 700, 0}};
  Bytes text(600, 'a');
  const std::vector<ZdbRecord> stored = memoChunkRecords(schema, 1, 2, 0, text);
  text.resize(300);
  text[260] = 'b';
  const MemoChanges changes = memoChanges(stored, memoChunkRecords(schema, 1, 2, 0, text));
  // The chunk at 0 is unchanged; the one at 256 is rewritten; the one at 512 goes.
  ASSERT_EQ(changes.removals.size(), 2u);
  // A rewritten chunk counts twice, as a removal of the old record and an insertion of the new one
  // under the same key.
  EXPECT_EQ(readMemoChunkKey(changes.removals[0])->offset, 256);
  EXPECT_EQ(readMemoChunkKey(changes.removals[1])->offset, 512);
  ASSERT_EQ(changes.insertions.size(), 1u);
  EXPECT_EQ(readMemoChunkKey(changes.insertions[0])->offset, 256);
  // The shortened text leaves 300 - 256 = 44 bytes for the second chunk.
  EXPECT_EQ(changes.insertions[0].data().size(), 44u);

  // Text of spaces alone yields no chunks, so clearing a memo removes its records and stores
  // nothing.
  const MemoChanges cleared = memoChanges(stored, memoChunkRecords(schema, 1, 2, 0, Bytes(700, ' ')));
  EXPECT_EQ(cleared.removals.size(), 3u);
  EXPECT_TRUE(cleared.insertions.empty());
  const MemoChanges same = memoChanges(stored, stored);
  EXPECT_TRUE(same.removals.empty() && same.insertions.empty());
}

TEST(MemoText, ChunkRecordsRoundTripThroughTheOemSet) {
  TableSchema schema;
  schema.oem = true;
  schema.memos = {MemoDescriptor{"T:A", std::nullopt, 10, 0}, MemoDescriptor{"T:NOTES", std::nullopt, 700, 0}};
  std::string text(600, 'x');
  text[0] = '\xE9';                    // é
  text[300] = '\x93';                  // “, which the OEM set lacks
  text += std::string(100, ' ');
  const Bytes bytes(text.begin(), text.end());
  std::vector<ZdbRecord> chunks = memoChunkRecords(schema, 7, 3, 1, bytes);
  ASSERT_EQ(chunks.size(), 3u);
  // The key holds 7, the byte 0xFC, 3, the memo's index 1 and then the chunk's number, not its
  // offset: 512 / 256 = 2. The numbers are stored high byte first.
  EXPECT_EQ(Bytes(chunks[2].key().begin(), chunks[2].key().end()), (Bytes{0, 0, 0, 7, 0xFC, 0, 0, 0, 3, 1, 0, 2}));
  EXPECT_EQ(chunks[2].data().size(), 88u);
  EXPECT_EQ(chunks[0].data()[0], 0x82);  // stored as OEM
  // Loading must not depend on the order of the chunks.
  std::swap(chunks[0], chunks[2]);
  // This one belongs to memo 0, so its 'm' bytes must not show up when memo 1 is loaded.
  chunks.push_back(memoChunkRecord({7, 3, 0, 0}, Bytes(5, 'm')));  // another memo's chunk

  Bytes buffer(700, 0);
  loadMemo(schema, 1, chunks, buffer);
  std::string expected = text;
  expected[300] = '"';
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected);
}

}  // namespace
