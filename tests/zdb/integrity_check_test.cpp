// The structure check finds what a damaged tree gets wrong: order,
// separators, pages reached twice or not at all.
#include "tests/zdb/zdb_test_support.h"
#include "zdb/codec_bytes.h"
#include "zdb/frame_io.h"
#include "zdb/page_codec.h"
#include "zdb/page_placement.h"

namespace zdb::testing {
namespace {

// Pads the number to six digits so that text order is number order: 9 gives k000009, which sorts
// before k000010.
std::string keyText(int i) {
  char key[16];
  std::snprintf(key, sizeof key, "k%06d", i);
  return key;
}

bool mentions(const std::vector<std::string>& findings, const std::string& words) {
  for (const auto& f : findings) {
    if (f.find(words) != std::string::npos) return true;
  }
  return false;
}

// Each test starts from a fresh file on disk and from decoded copies of its root and of the root's
// second child. A test that needs damage alters a copy and puts it back with rewrite, or writes to
// the file directly, and then lets check() read the file by its path.
class IntegrityCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("check.zdb");
    auto file = openOrDie(path_);
    for (int i = 0; i < 200; ++i) insertRecord(*file, rec(keyText(i), std::string(500, 'd')));
    ASSERT_EQ(flush(*file), 0);
    header_ = file->header;
    root_ = decodePage(readFrameFromDisk(*file, header_.rootPage));
    // Level 1 means the root's children are leaves, which the tests need when they treat
    // children[1] as one. A failed assertion here ends SetUp, and the test body is skipped.
    ASSERT_EQ(root_.header.level, 1);
    leaf_ = decodePage(readFrameFromDisk(*file, root_.children[1]));
  }

  // Writes a page back at its home with changed contents.
  void rewrite(std::int32_t number, const DecodedPage& page) {
    const std::uint8_t level = page.header.level;
    Bytes frame = encodePage(page.records, level, static_cast<std::uint16_t>(sizeEstimateOf(page.records, level)));
    // The page goes back into its old place, so the new frame must have the size class of that
    // place; a bigger one would run over what follows it.
    ASSERT_EQ(classOfPage(header_, number), static_cast<int>(frame.size() / kPageUnit));
    codec_bytes::writeU32(static_cast<std::uint32_t>(homeOffsetOf(number)), frame.data());
    // encodePage gets records and level but no child numbers, so an inner page needs them put into
    // the frame afterwards.
    if (page.header.level > 0) writeChildNumbers(frame, page.children);
    auto file = openOrDie(path_);
    ASSERT_TRUE(file->dos.writeAt(homeOffsetOf(number), frame.data(), frame.size()));
  }

  std::vector<std::string> check() { return checkFileStructure(path_); }

  TempDir dir_;
  std::string path_;
  ZdbHeader header_;
  DecodedPage root_, leaf_;
};

TEST_F(IntegrityCheckTest, ASoundFileHasNoFindings) { EXPECT_TRUE(check().empty()); }

TEST_F(IntegrityCheckTest, RecordsOutOfOrderInALeaf) {
  // The copy is taken before the erase. Erasing 3 moves record 4 down to 3, so inserting at 4
  // leaves the order 0, 1, 2, 4, 3, 5.
  const ZdbRecord third = leaf_.records[3].toRecord();
  leaf_.records.erase(3);
  leaf_.records.insert(4, third.bytes, third.keyLength);
  rewrite(root_.children[1], leaf_);
  EXPECT_TRUE(mentions(check(), "out of order"));
}

TEST_F(IntegrityCheckTest, ASeparatorAboveItsChildsFirstRecord) {
  // The separator for child 1 becomes the key of that leaf's second record, so the leaf's first
  // record now lies below it. Both sides of that mismatch must be reported.
  const ByteView above = leaf_.records[1].key();
  root_.records.replace(1, above, static_cast<std::uint16_t>(above.size()));
  rewrite(header_.rootPage, root_);
  const auto findings = check();
  EXPECT_TRUE(mentions(findings, "separator of page " + std::to_string(root_.children[1]) + " is above"));
  EXPECT_TRUE(mentions(findings, "below its separator"));
}

TEST_F(IntegrityCheckTest, APageReachedTwiceAndAnotherNotAtAll) {
  const std::int32_t lost = root_.children[2];
  root_.children[2] = root_.children[1];
  rewrite(header_.rootPage, root_);
  const auto findings = check();
  EXPECT_TRUE(mentions(findings, "reachable twice"));
  EXPECT_TRUE(mentions(findings, "page " + std::to_string(lost) + " is placed but not reachable"));
}

TEST_F(IntegrityCheckTest, ALeafThatDoesNotDecodeIsToldOnce) {
  const std::int32_t damaged = root_.children[1];
  {
    auto file = openOrDie(path_);
    const Bytes noise(32, 0x5A);
    ASSERT_TRUE(file->dos.writeAt(homeOffsetOf(damaged) + 8, noise.data(), noise.size()));
  }
  const auto findings = check();
  // One finding, not several: records that can't be read must not also bring complaints about
  // order or reach.
  ASSERT_EQ(findings.size(), 1u) << ::testing::PrintToString(findings);
  EXPECT_TRUE(mentions(findings, "page " + std::to_string(damaged) + " does not decode"));
}

TEST_F(IntegrityCheckTest, ARegionOffItsClassGrid) {
  auto file = openOrDie(path_);
  ZdbHeader h = file->header;
  int k = 1;
  while (pagesInRegion(h, k) == 0) ++k;
  h.regionStart[k] += 1;  // off the class grid
  auto bytes = encodeHeader(h);
  ASSERT_TRUE(file->dos.writeAt(0, bytes.data(), bytes.size()));
  closeZdbFile(std::move(file));
  const auto findings = check();
  EXPECT_FALSE(findings.empty());
  EXPECT_TRUE(mentions(findings, "region " + std::to_string(k)));
}

}  // namespace
}  // namespace zdb::testing
