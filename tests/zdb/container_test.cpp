// The container: header layout, identifiers, opening and its errors, page
// placement across the size-class regions, compaction, the owner key.
#include <fcntl.h>

#include <fstream>
#include <map>

#include "tests/zdb/zdb_test_support.h"
#include "zdb/codec_bytes.h"
#include "zdb/frame_io.h"
#include "zdb/identifiers.h"
#include "zdb/internal_error.h"
#include "zdb/page_placement.h"

namespace zdb::testing {
namespace {

// Returns the check number of the InternalError that f throws, or 0 when f returns normally.
// Exceptions of other types pass through to the test.
int checkOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const InternalError& e) {
    return e.check();
  }
  return 0;
}

TEST(ZdbHeaderTest, FieldsAtTheirOffsetsAndLastIdBigEndian) {
  ZdbHeader h = newFileHeader();
  // The four bytes differ, so a wrong byte order shows: stored least significant first, 0x04 lands
  // at offset 6, and the 0x0A of pendingEnd lands last, at offset 13.
  h.pendingStart = 0x01020304;
  h.pendingEnd = 0x0A0B0C0D;
  h.lastId = {0x00, 0x00, 0x01, 0x02};
  h.changeCount = 7;
  h.rootPage = 3;
  h.regionStart[5] = 10;
  h.regionEnd[5] = 20;
  const auto b = encodeHeader(h);
  EXPECT_EQ(b[4], 0x00);
  EXPECT_EQ(b[5], 0x02);  // 512
  EXPECT_EQ(b[6], 0x04);
  EXPECT_EQ(b[13], 0x0A);
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 14, b.begin() + 18), std::vector<std::uint8_t>({0x74, 0x4F, 0x70, 0x53}));
  EXPECT_EQ(b[22], 0x01);  // most significant first
  EXPECT_EQ(b[23], 0x02);
  EXPECT_EQ(b[24], 7);
  EXPECT_EQ(b[28], 3);
  // The start table begins at byte 32 and the end table at byte 272, with four bytes per entry, so
  // class 5 sits 5 * 4 = 20 bytes into each.
  EXPECT_EQ(b[32 + 20], 10);
  EXPECT_EQ(b[272 + 20], 20);
  const ZdbHeader back = decodeHeader(b.data());
  EXPECT_EQ(back.lastId, h.lastId);
  EXPECT_EQ(back.regionEnd[5], 20);
  EXPECT_EQ(back.rootPage, 3);
  // Region bounds count units of 256 bytes behind a 512-byte header: an end of 20 gives 512 + 5120
  // = 5632.
  EXPECT_EQ(fileEnd(back), 512u + 256u * 20);
  EXPECT_EQ(fileEnd(newFileHeader()), 512u);
  // What each operation checks of the header reads as the whole decoding does.
  const ZdbHeaderState state = decodeHeaderState(b.data());
  EXPECT_EQ(state.signature, kZdbSignature);
  EXPECT_EQ(state.changeCount, 7u);
  EXPECT_EQ(state.pendingStart, back.pendingStart);
  EXPECT_EQ(state.pendingEnd, back.pendingEnd);
  EXPECT_TRUE(state.hasPendingArea());
}

TEST(IdentifierTest, IssuesBigEndianWithCarryAndRefusesExhaustionAndReadOnly) {
  TempDir dir;
  auto file = openOrDie(dir.file("ids.zdb"));
  EXPECT_EQ(issueId(*file), (ZdbId{0, 0, 0, 1}));
  // Adding one to 0xFF has to carry into the next byte to the left, which gives 0x00000100, or
  // 256.
  file->header.lastId = {0x00, 0x00, 0x00, 0xFF};
  EXPECT_EQ(issueId(*file), (ZdbId{0, 0, 1, 0}));
  EXPECT_EQ(idNumber({0, 0, 1, 0}), 256u);
  // The top of the identifier range. The refused call must leave lastId as it was, so a later call
  // is refused in the same way instead of wrapping round.
  file->header.lastId = {0xFD, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(checkOf([&] { issueId(*file); }), 1158);
  EXPECT_EQ(file->header.lastId, (ZdbId{0xFD, 0xFF, 0xFF, 0xFF}));
  ASSERT_EQ(flush(*file), 0);
  auto reader = openOrDie(dir.file("ids.zdb"), readOnlyMode());
  EXPECT_EQ(reader->header.lastId, (ZdbId{0xFD, 0xFF, 0xFF, 0xFF}));
  // This file is both exhausted and read-only; getting 1148 and not 1158 shows that the read-only
  // check comes first.
  EXPECT_EQ(checkOf([&] { issueId(*reader); }), 1148);
}

TEST(ZdbFileOpenTest, ErrorsAndShortAndForeignFiles) {
  TempDir dir;
  int error = 0;
  EXPECT_EQ(openZdbFile(dir.file("missing.zdb"), readOnlyMode(), error), nullptr);
  EXPECT_EQ(error, 2);
  // A missing directory is told apart from a missing file, 3 against 2, even in a mode that
  // creates files.
  EXPECT_EQ(openZdbFile(dir.file("no/such/dir.zdb"), readWrite(), error), nullptr);
  EXPECT_EQ(error, 3);

  // Shorter than a header: a new empty file.
  std::ofstream(dir.file("short.zdb")) << std::string(100, 'x');
  auto shortFile = openOrDie(dir.file("short.zdb"));
  // A root page of -1 means that the tree has no page yet.
  EXPECT_EQ(shortFile->header.rootPage, -1);
  EXPECT_EQ(shortFile->header.changeCount, 1u);
  EXPECT_EQ(fileEnd(shortFile->header), 512u);

  // With 2000 bytes there is a full header to judge, so foreign content is refused with 36,
  // whereas the 100-byte file above was taken as new.
  std::ofstream(dir.file("foreign.zdb")) << std::string(2000, 'x');
  EXPECT_EQ(openZdbFile(dir.file("foreign.zdb"), readWrite(), error), nullptr);
  EXPECT_EQ(error, 36);
}

// Placement and compaction walk the regions page by page; a header whose
// region table is out of order is a damaged file, refused before any of it runs.
TEST(ZdbFileOpenTest, ARegionTableOutOfOrderIsAnInvalidDataFile) {
  struct Case {
    const char* what;
    std::function<void(ZdbHeader&)> damage;
  };
  // Each entry breaks the table in its own way. Raising regionEnd[4] from 5 to 6 leaves 5 units
  // after the start at 1, no multiple of 4. Setting regionEnd[2] to 3 makes a well-sized region
  // [1,3), but region 3 already starts at 1.
  const Case cases[] = {
      {"negative start", [](ZdbHeader& h) { h.regionStart[7] = -2147483635; }},
      {"end below start", [](ZdbHeader& h) { h.regionStart[10] = 2063597577; }},
      {"off the class grid", [](ZdbHeader& h) { h.regionEnd[4] += 1; }},
      {"overlapping the region below", [](ZdbHeader& h) { h.regionEnd[2] = h.regionStart[3] + 2; }},
      {"entry 0 set", [](ZdbHeader& h) { h.regionEnd[0] = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Builds a sound table first: region 1 is [0,1), regions 2 and 3 are empty at 1, region 4 is
    // [1,5), and the higher ones are empty at 5.
    ZdbHeader h = newFileHeader();
    h.rootPage = 0;
    h.regionEnd[1] = 1;
    for (int k = 2; k <= kSizeClasses; ++k) h.regionStart[k] = h.regionEnd[k] = 1;
    h.regionEnd[4] = h.regionStart[5] = h.regionEnd[5] = 5;  // one page of class 4 at 1
    for (int k = 6; k <= kSizeClasses; ++k) h.regionStart[k] = h.regionEnd[k] = 5;
    // The undamaged table has to pass, or the refusal below would prove nothing about the damage.
    ASSERT_EQ(regionFault(h), std::nullopt);
    c.damage(h);
    ASSERT_NE(regionFault(h), std::nullopt);
    const auto bytes = encodeHeader(h);
    const std::string damaged(bytes.begin(), bytes.end());
    // Five units of filler follow the header, the length the sound table calls for, so the file is
    // not refused for being too short.
    std::ofstream(dir.file("regions.zdb"), std::ios::binary) << damaged << std::string(5 * 256, '\xB0');
    int error = 0;
    EXPECT_EQ(openZdbFile(dir.file("regions.zdb"), readWrite(), error), nullptr);
    EXPECT_EQ(error, 36);
    // The open was for writing, yet a refused file must keep its 512 header bytes exactly as they
    // were.
    std::ifstream in(dir.file("regions.zdb"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).substr(0, 512), damaged);
  }
}

TEST(ZdbFileOpenTest, AReadErrorIsReportedAsDiskReadFailureAndFailsTheOpen) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("adir"));
  std::vector<std::string> reports;
  // The handler outlives this call and refers to the local reports, so it has to be cleared before
  // the test returns; that is done ahead of the first ASSERT, which could return early.
  setRuntimeErrorHandler([&](const std::string& title, const std::string& message) { reports.push_back(title + "|" + message); });
  int error = 0;
  // A directory opens read-only but refuses to be read.
  EXPECT_THROW(openZdbFile(dir.file("adir"), readOnlyMode(), error), DiskReadFailure);
  setRuntimeErrorHandler(nullptr);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "Runtime error|Error 330: disk read failure");
}

TEST(PosixFileTest, LengthDuplicateRenameAndRemove) {
  TempDir dir;
  PosixFile f;
  ASSERT_EQ(f.open(dir.file("a.bin"), readWrite()), 0);
  EXPECT_TRUE(f.created());
  const char text[] = "0123456789";
  // Writing at 100 in an empty file extends it, so the length becomes 100 + 10 = 110. Cutting it
  // to 105 then leaves only the first five digits to read back.
  ASSERT_TRUE(f.writeAt(100, text, 10));
  EXPECT_EQ(f.length(), 110);
  ASSERT_TRUE(f.setLength(105));
  EXPECT_EQ(f.length(), 105);
  const int dup = f.duplicate();
  ASSERT_GE(dup, 0);
  char back[5] = {};
  EXPECT_EQ(::pread(dup, back, 5, 100), 5);
  EXPECT_EQ(std::string(back, 5), "01234");
  ::close(dup);
  EXPECT_TRUE(f.commitToDisk());
  EXPECT_TRUE(f.close());
  EXPECT_EQ(PosixFile::renameFile(dir.file("a.bin"), dir.file("b.bin")), 0);
  // The old name must be gone after the rename, which shows as error 2, file not found.
  EXPECT_EQ(PosixFile::removeFile(dir.file("a.bin")), 2);
  EXPECT_EQ(PosixFile::removeFile(dir.file("b.bin")), 0);
  PosixFile ro;
  std::ofstream(dir.file("c.bin")) << "x";
  ASSERT_EQ(ro.open(dir.file("c.bin"), readOnlyMode()), 0);
  EXPECT_FALSE(ro.writeAt(0, text, 1));
  EXPECT_EQ(ro.error(), 5);
  EXPECT_EQ(OpenMode::fromDosMode(0x142).sharing, FileSharing::denyNone);
  EXPECT_TRUE(OpenMode::fromDosMode(0x142).createIfMissing);
  EXPECT_EQ(OpenMode::fromDosMode(0x22).access, FileAccess::readWrite);
  EXPECT_EQ(OpenMode::fromDosMode(0x22).sharing, FileSharing::denyWrite);
  EXPECT_EQ(OpenMode::fromDosMode(0x10).sharing, FileSharing::denyAll);
  // Turning a mode number into its fields and back must lose nothing, including the create flag in
  // 0x142.
  for (unsigned mode : {0x142u, 0x22u, 0x10u, 0x31u, 0x40u}) EXPECT_EQ(OpenMode::fromDosMode(mode).toDosMode(), mode);
}

TEST(ZdbFileOpenTest, SharingEnforcerCanRefuseAndSeesTheDescriptor) {
  TempDir dir;
  int seenFd = -1;
  // The enforcer's result decides the open: 0 lets it go on, and any other value here, 32, comes
  // back as the open's error. It gets the descriptor that the file then keeps using.
  setSharingEnforcer([&](int fd, const std::string&, OpenMode mode) {
    seenFd = fd;
    return mode.sharing == FileSharing::denyAll ? 32 : 0;
  });
  int error = 0;
  EXPECT_EQ(openZdbFile(dir.file("s.zdb"), {FileAccess::readWrite, FileSharing::denyAll, true}, error), nullptr);
  EXPECT_EQ(error, 32);
  EXPECT_FALSE(std::filesystem::exists(dir.file("s.zdb")));  // a refused create leaves nothing behind
  auto file = openOrDie(dir.file("s.zdb"));
  EXPECT_EQ(file->dos.descriptor(), seenFd);
  setSharingEnforcer(nullptr);
}

TEST(ZdbFileTest, FirstPageOfAnEmptyFileGoesToPageZero) {
  TempDir dir;
  auto file = openOrDie(dir.file("first.zdb"));
  insertRecord(*file, rec("a", "1"));
  ASSERT_EQ(flush(*file), 0);
  EXPECT_EQ(file->header.rootPage, 0);
  EXPECT_EQ(file->header.regionStart[1], 0);
  EXPECT_EQ(file->header.regionEnd[1], 1);
  // Empty regions are not left at 0 but sit where region 1 ends, so the table stays in ascending
  // order.
  for (int k = 2; k <= kSizeClasses; ++k) {
    EXPECT_EQ(file->header.regionStart[k], 1) << k;
    EXPECT_EQ(file->header.regionEnd[k], 1) << k;
  }
  EXPECT_EQ(fileEnd(file->header), 768u);
  EXPECT_EQ(file->header.pendingStart, file->header.pendingEnd);
  // A new file starts with a count of 1, and the flush adds one.
  EXPECT_EQ(file->header.changeCount, 2u);
}

// A two-level tree built in memory: a root index page over leaves with one
// record each, so placement can be driven class by class.
struct HandBuiltTree {
  ZdbFile& file;
  ZdbPage* root;
  // Runs parallel to root->children: index i names the same leaf in both, and dropLeaf keeps them
  // in step.
  std::vector<ZdbPage*> leaves;

  // Replaces the content of the root page with an index of leafCount leaves. Leaf 0 gets a default
  // record and the others the keys k1, k2 and so on; the root repeats each leaf's first key
  // without data. The leaves get no slot here, that is left to placePage.
  HandBuiltTree(ZdbFile& f, int leafCount) : file(f) {
    root = getPage(file, file.header.rootPage);
    root->records().clear();
    root->level = 1;
    for (int i = 0; i < leafCount; ++i) {
      ZdbPage* leaf = newPage(file, 0);
      const ZdbRecord first = i == 0 ? ZdbRecord{} : rec("k" + std::to_string(i));
      leaf->records().append(first.bytes, first.keyLength);
      // Records were appended directly to the page, so its size estimate has to be brought up to
      // date by hand.
      leaf->recomputeEstimate();
      root->records().append(first.key(), first.keyLength);
      root->children.push_back(leaf->number);
      leaves.push_back(leaf);
    }
    root->recomputeEstimate();
    markChanged(*root);
  }

  // Placing or moving a page changes its number, and the parent must follow, or it would point at
  // a slot that is free or holds another page.
  void expectChildNumbersMatch() const {
    for (std::size_t i = 0; i < leaves.size(); ++i) EXPECT_EQ(root->children[i], leaves[i]->number) << i;
  }

  // Takes a leaf out of the root, the cache and its region. The number is read first because the
  // page is gone after dropPage, and the slot is freed last, since that may move another page into
  // the gap and renumber it in the root. Later leaves move down one index.
  void dropLeaf(std::size_t i) {
    const std::int32_t n = leaves[i]->number;
    root->records().erase(i);
    root->children.erase(root->children.begin() + static_cast<long>(i));
    dropPage(*leaves[i]);
    leaves.erase(leaves.begin() + static_cast<long>(i));
    freeSlot(file, classOfPage(file.header, n), n);
  }
};

// Leaves 0-4 in class 1, leaf 5 in class 3, leaf 6 in class 4.
void placeStandardLayout(HandBuiltTree& t) {
  // Class k pages take k units, so the regions become [0,5) for class 1, [5,8) for class 3 and
  // [8,12) for class 4. Leaves beyond index 6 stay unplaced.
  for (int i = 0; i < 5; ++i) placePage(t.file, *t.leaves[i], 1);
  placePage(t.file, *t.leaves[5], 3);
  placePage(t.file, *t.leaves[6], 4);
}

TEST(PagePlacementTest, RegionsPackInClassOrder) {
  TempDir dir;
  auto file = openOrDie(dir.file("p.zdb"));
  HandBuiltTree t(*file, 7);
  placeStandardLayout(t);
  const auto& S = file->header.regionStart;
  const auto& E = file->header.regionEnd;
  EXPECT_EQ(S[1], 0);
  EXPECT_EQ(E[1], 5);
  EXPECT_EQ(S[3], 5);
  EXPECT_EQ(E[3], 8);
  EXPECT_EQ(S[4], 8);
  EXPECT_EQ(E[4], 12);
  EXPECT_EQ(S[5], 12);
  EXPECT_EQ(classOfPage(file->header, t.leaves[6]->number), 4);
  EXPECT_EQ(classOfPage(file->header, 9), 0);  // inside a class-4 slot, off its grid
  t.expectChildNumbersMatch();
}

TEST(PagePlacementTest, GrowingFromClassThreeToFourTakesTheBottomWhenRoomCanBeMadeBelow) {
  TempDir dir;
  auto file = openOrDie(dir.file("below.zdb"));
  HandBuiltTree t(*file, 7);
  placeStandardLayout(t);
  // Going from high to low keeps the remaining indexes valid while leaves are erased. Afterwards
  // the old leaves 5 and 6 are at indexes 1 and 2.
  for (int i = 4; i >= 1; --i) t.dropLeaf(static_cast<std::size_t>(i));  // region 1 shrinks to [0,1)
  ZdbPage* grower = t.leaves[1];  // the class-3 leaf
  placePage(*file, *grower, 4);
  const auto& S = file->header.regionStart;
  const auto& E = file->header.regionEnd;
  // With region 1 down to [0,1) and the grower giving up [5,8), units 1 to 7 are free. The new
  // slot [4,8) fits right below the class-4 page at 8, which need not move.
  EXPECT_EQ(grower->number, S[4]);
  EXPECT_EQ(S[4], 4);
  EXPECT_EQ(E[4], 12);
  EXPECT_EQ(S[3], E[3]);  // region 3 is empty now
  EXPECT_LE(E[3], S[4]);
  EXPECT_EQ(t.leaves[2]->number, 8);  // the class-4 page stayed
  t.expectChildNumbersMatch();
}

TEST(PagePlacementTest, GrowingFromClassThreeToFourTakesTheTopWhenNothingCanSlideDown) {
  TempDir dir;
  auto file = openOrDie(dir.file("above.zdb"));
  HandBuiltTree t(*file, 8);
  placeStandardLayout(t);
  placePage(*file, *t.leaves[7], 3);  // region 3 holds two pages: [5,11)
  ZdbPage* grower = t.leaves[5];      // the first of them
  // Region 1 still fills [0,5), so nothing below can give way. The grower leaves slot 5, the page
  // at 8 drops into it, and region 3 shrinks from [5,11) to [5,8).
  placePage(*file, *grower, 4);
  const auto& S = file->header.regionStart;
  const auto& E = file->header.regionEnd;
  EXPECT_EQ(t.leaves[7]->number, 5);  // the last page of region 3 moved into the freed slot
  EXPECT_EQ(E[3], 8);
  EXPECT_EQ(grower->number, E[4] - 4);  // at the top of region 4
  EXPECT_EQ(pagesInRegion(file->header, 4), 2);
  // Growth at the top must not run into the next region, even though that one is empty.
  EXPECT_LE(E[4], S[5]);
  t.expectChildNumbersMatch();
}

TEST(PagePlacementTest, CompactionLeavesNoWholePageGapBelowARegion) {
  TempDir dir;
  auto file = openOrDie(dir.file("compact.zdb"));
  HandBuiltTree t(*file, 9);
  placeStandardLayout(t);
  placePage(*file, *t.leaves[7], 3);
  placePage(*file, *t.leaves[8], 4);
  for (int i = 4; i >= 1; --i) t.dropLeaf(static_cast<std::size_t>(i));
  compactRegions(*file);
  const auto& S = file->header.regionStart;
  const auto& E = file->header.regionEnd;
  for (int k = 2; k <= kSizeClasses; ++k) {
    // A region of two or more pages may keep a gap smaller than one of its pages, because closing
    // it would mean shifting the whole region. One with a single page or none is expected to sit
    // flush against the region below.
    if (pagesInRegion(file->header, k) >= 2) EXPECT_LT(S[k] - E[k - 1], k) << k;
    else EXPECT_EQ(S[k], E[k - 1]) << k;
  }
  // Region 3 was [5,11) and comes down by one whole page of 3 units, to [2,8), while region 1 ends
  // at 1.
  EXPECT_EQ(S[3], 2);  // a gap of one unit is less than a class-3 page
  EXPECT_EQ(E[3], 8);
  EXPECT_EQ(S[4], 11);  // a gap of three units is less than a class-4 page
  EXPECT_EQ(fileEnd(file->header), 512u + 256u * 19);
  t.expectChildNumbersMatch();
}

// A page that only moves (here the last page of a region, into the slot a
// page emptied by removals frees) is written at its new home as its frame
// stood, and stays cached as stored, never decoded for the move.
TEST(PagePlacementTest, APageThatOnlyMovesIsWrittenAsItsFrameStood) {
  TempDir dir;
  const std::string path = dir.file("move.zdb");
  std::map<std::string, std::string> model;
  {
    auto file = openOrDie(path);
    // Lengths from 4000 to 4119 bytes and changing letters tell the records apart, and 120 of them
    // are enough to give the tree an index root. The block ends here so that the file is reopened
    // with nothing cached.
    for (int i = 0; i < 120; ++i) {
      const std::string key = "r" + std::to_string(1000 + i);
      model[key] = std::string(4000 + i, static_cast<char>('a' + i % 26));
      insertRecord(*file, rec(key, model[key]));
    }
    ASSERT_EQ(flush(*file), 0);
  }
  auto file = openOrDie(path);
  ZdbPage* root = getPage(*file, file->header.rootPage);
  ASSERT_GT(root->level, 0);
  ASSERT_GT(root->children.size(), 3u);
  // The second leaf empties; the last page of its region moves into its slot.
  const std::int32_t emptied = root->children[1];
  const int k = classOfPage(file->header, emptied);
  // A region's end is exclusive and its pages are k units long, so the last one starts k units
  // before the end.
  const std::int32_t last = file->header.regionEnd[k] - k;
  ASSERT_NE(last, emptied);
  // The page must not be in memory yet, or the move could not be shown to leave it undecoded.
  ASSERT_EQ(findPage(*file, last), nullptr);
  const Bytes before = readFrameFromDisk(*file, last);
  // The keys are copied out before anything is removed, since removals change the very records
  // being walked and finally drop the page.
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < getPage(*file, emptied)->records().size(); ++i) {
    keys.push_back(textOf(getPage(*file, emptied)->records()[i].key()));
  }
  for (const std::string& key : keys) {
    removeRecord(*file, keyOf(key));
    model.erase(key);
  }
  // The number of the emptied page now belongs to the page that was moved into its slot.
  ZdbPage* moved = findPage(*file, emptied);
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(moved->holdsStored());
  ASSERT_EQ(flush(*file), 0);

  const Bytes after = readFrameFromDisk(*file, emptied);
  ASSERT_EQ(after.size(), before.size());
  // The first four bytes of a frame hold its home offset and must change with the slot; from byte
  // 4 on, the frame has to be identical.
  EXPECT_TRUE(std::equal(before.begin() + 4, before.end(), after.begin() + 4));
  EXPECT_EQ(codec_bytes::readU32(after.data()), homeOffsetOf(emptied));
  std::map<std::string, std::string> read;
  Bytes key;
  // Each key found is fed back in to reach the record after it, starting from the empty key. A
  // record with an empty key is skipped, as the model has none.
  while (auto r = nextRecord(*file, key)) {
    key.assign(r->key().begin(), r->key().end());
    if (!key.empty()) read[textOf(r->key())] = textOf(ByteView(r->bytes).subspan(r->keyLength));
  }
  EXPECT_EQ(read, model);
}

TEST(OwnerKeyTest, TransfersAreEncipheredAndMustBeWholeBlocks) {
  TempDir dir;
  int error = 0;
  auto file = openZdbFile(dir.file("owned.zdb"), readWrite(), error, std::string("secret"));
  ASSERT_NE(file, nullptr);
  insertRecord(*file, rec("visible-key", "visible-data"));
  ASSERT_EQ(flush(*file), 0);
  closeZdbFile(std::move(file));

  std::ifstream raw(dir.file("owned.zdb"), std::ios::binary);
  const std::string disk((std::istreambuf_iterator<char>(raw)), {});
  // Key and data both contain this word, so finding it anywhere in the raw bytes would mean that
  // one of them was written in plain form.
  EXPECT_EQ(disk.find("visible"), std::string::npos);

  EXPECT_EQ(openZdbFile(dir.file("owned.zdb"), readWrite(), error), nullptr);
  EXPECT_EQ(error, 36);  // without the key the header makes no sense
  auto again = openZdbFile(dir.file("owned.zdb"), readWrite(), error, std::string("secret"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(textOf(findRecord(*again, keyOf("visible-key"))->data()), "visible-data");
  std::uint8_t buffer[100];
  // A length of 100 is no whole number of cipher blocks. Reading and writing refuse it under
  // separate check numbers.
  EXPECT_EQ(checkOf([&] { readAt(*again, 0, buffer, 100); }), 2519);
  EXPECT_EQ(checkOf([&] { writeAt(*again, 0, buffer, 100); }), 2535);

  // The pending area goes through the key as well, and the frames in memory
  // stay plain for the second phase.
  insertRecord(*again, rec("visible-key", "pending-data"));
  ASSERT_EQ(flushPhase1(*again), 0);  // stops before phase 2, as a crash would
  closeZdbFile(std::move(again));
  // Opening with the same key has to find the change that only reached the pending area and show
  // it in place of the first value.
  auto recovered = openZdbFile(dir.file("owned.zdb"), readWrite(), error, std::string("secret"));
  ASSERT_NE(recovered, nullptr);
  EXPECT_EQ(textOf(findRecord(*recovered, keyOf("visible-key"))->data()), "pending-data");
  // A complete flush after the recovery shows that the file can still be written, and the
  // read-only open below confirms the result on disk.
  insertRecord(*recovered, rec("visible-key", "final-data"));
  ASSERT_EQ(flush(*recovered), 0);
  closeZdbFile(std::move(recovered));
  auto last = openZdbFile(dir.file("owned.zdb"), readOnlyMode(), error, std::string("secret"));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(textOf(findRecord(*last, keyOf("visible-key"))->data()), "final-data");
  EXPECT_TRUE(checkFileStructure(*last).empty());
}

}  // namespace
}  // namespace zdb::testing
