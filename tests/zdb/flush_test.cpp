// The two-phase flush: reading pending copies, recovery by readers and
// writers, pending areas of more frames than one write takes, pages kept
// cached once written home, a flush interrupted at every write, a recovery
// interrupted at every write with the power lost too, damaged pending areas
// abandoned, failed writes and reads, and damaged files that must fail cleanly.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "tests/zdb/zdb_test_support.h"
#include "zdb/codec_bytes.h"
#include "zdb/file_faults.h"
#include "zdb/frame_io.h"
#include "zdb/header_access.h"
#include "zdb/internal_error.h"
#include "zdb/lock_region.h"
#include "zdb/page_codec.h"
#include "zdb/page_placement.h"
#include "zdb/record_kinds.h"
#include "zdb/transaction_control.h"

namespace zdb::testing {
namespace {

using Model = std::map<std::string, Bytes>;

std::string keyText(int i) {
  char key[16];
  std::snprintf(key, sizeof key, "k%05d", i);
  return key;
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void writeWhole(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

Model contents(ZdbFile& file) {
  Model m;
  Bytes key;
  while (auto r = nextRecord(file, key)) {
    key.assign(r->key().begin(), r->key().end());
    m[textOf(r->key())] = r->bytes;
  }
  return m;
}

void apply(ZdbFile& file, Model& model, ZdbRecord r) {
  model[textOf(r.key())] = r.bytes;
  insertRecord(file, std::move(r));
}

// Records of every size from a few bytes to most of a page.
Model buildBaseline(const std::string& path) {
  Model model;
  auto file = openOrDie(path);
  std::mt19937 rng(3);
  for (int i = 0; i < 300; ++i) {
    const int size = i % 7 == 0 ? 2000 + static_cast<int>(rng() % 12000) : static_cast<int>(rng() % 400);
    apply(*file, model, rec(keyText(i * 2), std::string(static_cast<std::size_t>(size), static_cast<char>('a' + i % 26))));
  }
  EXPECT_EQ(flush(*file), 0);
  return model;
}

// Changes that grow, shrink, add and remove pages of several classes.
void changeFile(ZdbFile& file, Model& model) {
  std::mt19937 rng(5);
  for (int i = 0; i < 300; i += 3) {
    if (i % 2 == 0) {
      model.erase(keyText(i * 2));
      removeRecord(file, keyOf(keyText(i * 2)));
    } else {
      apply(file, model, rec(keyText(i * 2), std::string(rng() % 6000, 'G')));
    }
    apply(file, model, rec(keyText(i * 2 + 1), std::string(rng() % 900, 'N')));
  }
}

TEST(FlushTest, PendingCopiesAreReadUntilAWriterCopiesThemHome) {
  TempDir dir;
  const std::string path = dir.file("pending.zdb");
  {
    auto file = openOrDie(path);
    insertRecord(*file, rec("name", "old"));
    ASSERT_EQ(flush(*file), 0);
    insertRecord(*file, rec("name", "new"));
    ASSERT_EQ(flushPhase1(*file), 0);  // stops before phase 2, as a crash would
    closeZdbFile(std::move(file));
  }
  const std::string afterPhase1 = readWhole(path);
  {
    auto reader = openOrDie(path, readOnlyMode());
    EXPECT_FALSE(reader->relocations.empty());
    EXPECT_EQ(textOf(findRecord(*reader, keyOf("name"))->data()), "new");
    // The home copy still holds the old state.
    const Bytes home = readFrameFromDisk(*reader, reader->header.rootPage);
    reader->relocations.clear();
    EXPECT_NE(home, readFrameFromDisk(*reader, reader->header.rootPage));
    closeZdbFile(std::move(reader));
  }
  EXPECT_EQ(readWhole(path), afterPhase1);  // a reader changes nothing on disk
  {
    auto writer = openOrDie(path);
    EXPECT_TRUE(writer->relocations.empty());
    EXPECT_FALSE(writer->header.hasPendingArea());
    EXPECT_EQ(textOf(findRecord(*writer, keyOf("name"))->data()), "new");
  }
  auto header = openOrDie(path, readOnlyMode());
  EXPECT_FALSE(header->header.hasPendingArea());
  EXPECT_TRUE(checkFileStructure(*header).empty());
}

// Small records that do not compress: leaves of about twenty each, over a
// thousand of them.
constexpr int kManyRecords = 24000;
// The file as another program opening it would read it: the model's records
// and a sound structure.
void expectReadsBack(const std::string& path, const Model& model, OpenMode mode = readOnlyMode()) {
  auto reader = openOrDie(path, mode);
  EXPECT_EQ(contents(*reader), model);
  EXPECT_TRUE(checkFileStructure(*reader).empty());
}

void addManySmallRecords(ZdbFile& file, Model& model) {
  for (int i = 0; i < kManyRecords; ++i) {
    std::string data(200, ' ');
    for (std::size_t j = 0; j < data.size(); ++j) data[j] = static_cast<char>('a' + (i * 7 + static_cast<int>(j)) % 26);
    apply(file, model, rec(keyText(i), data));
  }
}

TEST(FlushTest, PagesWrittenHomeAreKeptNoMoreThanLoadedOnesWouldBe) {
  TempDir dir;
  const std::string path = dir.file("bounded.zdb");
  auto file = openOrDie(path);
  Model model;
  addManySmallRecords(*file, model);
  ASSERT_GT(file->changedPageCount(), static_cast<std::size_t>(PosixFile::kMaxPieces));
  ASSERT_EQ(flush(*file), 0);  // a new file: every page goes straight home
  EXPECT_LE(file->cache.cleanCount(), 100u);
  closeZdbFile(std::move(file));
  expectReadsBack(path, model);
}

TEST(FlushTest, APendingAreaOfMoreFramesThanOneWriteTakesIsRecoveredWhole) {
  TempDir dir;
  const std::string path = dir.file("many.zdb");
  Model model;
  {
    auto file = openOrDie(path);
    addManySmallRecords(*file, model);
    ASSERT_EQ(flush(*file), 0);
    for (int i = 0; i < kManyRecords; i += 8) apply(*file, model, rec(keyText(i), "changed"));
    ASSERT_GT(file->changedPageCount(), static_cast<std::size_t>(PosixFile::kMaxPieces));
    ASSERT_EQ(flushPhase1(*file), 0);  // stops before phase 2, as a crash would
  }
  expectReadsBack(path, model, readWrite());  // a writer copies the pending frames home
}

TEST(FlushTest, AnInterruptedFlushWhoseTransactionDidNotCommitIsAbandoned) {
  TempDir dir;
  const std::string path = dir.file("tx.zdb");
  const std::string tcfPath = dir.file("tx.tcf");
  constexpr std::uint32_t kNumber = 77;
  auto interruptWithMark = [&] {
    auto file = openOrDie(path);
    insertRecord(*file, rec("kept", "1"));
    ASSERT_EQ(flush(*file), 0);
    insertRecord(*file, rec("maybe", "2"));
    insertRecord(*file, transactionMarkRecord({kNumber, tcfPath}));
    ASSERT_EQ(flushPhase1(*file), 0);
  };
  {  // the control file still holds the number: the transaction did not commit
    auto tcf = openOrDie(tcfPath);
    ZdbRecord number;
    number.bytes = transactionNumberKey(kNumber);
    number.keyLength = 4;
    insertRecord(*tcf, number);
    ASSERT_EQ(flush(*tcf), 0);
  }

  interruptWithMark();
  {
    auto file = openOrDie(path);
    EXPECT_FALSE(findRecord(*file, keyOf("maybe")));
    EXPECT_TRUE(findRecord(*file, keyOf("kept")));
    EXPECT_FALSE(file->header.hasPendingArea());
  }

  std::filesystem::remove(path);
  std::filesystem::remove(tcfPath);
  interruptWithMark();
  auto file = openOrDie(path);  // no control file: committed
  EXPECT_TRUE(findRecord(*file, keyOf("maybe")));
  EXPECT_TRUE(checkFileStructure(*file).empty());
}

// A pending area that does not describe a whole new state (frames bound for
// no page of it, a new header whose regions do not hold together, frames that
// do not tile the area or lie past the end of the file) is abandoned as an
// incomplete one: nothing is written home and the file reads as its old state.
TEST(FlushTest, ADamagedPendingAreaIsAbandonedBeforeAnythingIsWrittenHome) {
  TempDir dir;
  const std::string path = dir.file("damaged-pending.zdb");
  const Model oldState = buildBaseline(path);
  {
    auto file = openOrDie(path);
    Model ignored = oldState;
    changeFile(*file, ignored);
    ASSERT_EQ(flushPhase1(*file), 0);  // stops before phase 2, as a crash would
  }
  const std::string interrupted = readWhole(path);
  auto bytesAt = [](std::string& s, std::size_t at) { return reinterpret_cast<std::uint8_t*>(s.data() + at); };
  const ZdbHeader disk = decodeHeader(reinterpret_cast<const std::uint8_t*>(interrupted.data()));
  std::size_t headerFrame = 0, pageFrame = 0;
  for (std::size_t at = disk.pendingStart; at < disk.pendingEnd;) {
    std::string copy = interrupted;
    const std::uint32_t home = codec_bytes::readU32(bytesAt(copy, at));
    (home == 0 ? headerFrame : pageFrame) = at;
    at += (codec_bytes::readU16(bytesAt(copy, at + 4)) + kPageUnit - 1) / kPageUnit * kPageUnit;
  }
  ASSERT_NE(headerFrame, 0u);
  ASSERT_NE(pageFrame, 0u);

  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"a home inside a page", [&](std::string& f) { codec_bytes::writeU32(512 + 256 * 3 + 17, bytesAt(f, pageFrame)); }},
      {"a home past the new regions", [&](std::string& f) { codec_bytes::writeU32(512u + 256u * 900000u, bytesAt(f, pageFrame)); }},
      {"a home on the pending area", [&](std::string& f) { codec_bytes::writeU32(disk.pendingStart, bytesAt(f, pageFrame)); }},
      {"overlapping new regions",
       [&](std::string& f) {
         ZdbHeader h = decodeHeader(bytesAt(f, headerFrame));
         h.regionEnd[1] = h.regionStart[2] + 4;
         const auto encoded = encodeHeader(h);
         std::copy(encoded.begin(), encoded.end(), f.begin() + static_cast<std::ptrdiff_t>(headerFrame));
       }},
      {"a frame of no length", [&](std::string& f) { codec_bytes::writeU16(0, bytesAt(f, pageFrame + 4)); }},
      {"an area past the end of the file", [&](std::string& f) { f.resize(disk.pendingEnd - kPageUnit); }},
  };
  setRuntimeErrorHandler([](const std::string&, const std::string&) {});
  for (const auto& c : cases) {
    std::string damaged = interrupted;
    c.damage(damaged);
    writeWhole(path, damaged);
    {
      auto reader = openOrDie(path, readOnlyMode());
      EXPECT_EQ(contents(*reader), oldState) << c.what;
    }
    EXPECT_EQ(readWhole(path), damaged) << c.what << ": a reader wrote";
    auto writer = openOrDie(path);
    EXPECT_EQ(contents(*writer), oldState) << c.what;
    EXPECT_FALSE(writer->header.hasPendingArea()) << c.what;
    const std::string settled = readWhole(path);
    EXPECT_EQ(settled.substr(kHeaderLength, disk.pendingStart - kHeaderLength),
              damaged.substr(kHeaderLength, disk.pendingStart - kHeaderLength))
        << c.what << ": written home";
    EXPECT_TRUE(checkFileStructure(*writer).empty()) << c.what;
  }
  setRuntimeErrorHandler(nullptr);
}

// The frame a cached page would be written as, with its home offset and an
// index page's child numbers filled in, as the flush writes it.
Bytes frameOf(const ZdbPage& page) {
  Bytes frame = encodePage(page.records(), page.level, static_cast<std::uint16_t>(page.sizeEstimate));
  codec_bytes::writeU32(static_cast<std::uint32_t>(homeOffsetOf(page.number)), frame.data());
  if (!page.isLeaf()) writeChildNumbers(frame, page.children);
  return frame;
}

TEST(FlushTest, PagesWrittenHomeStayCachedExactlyAsTheyStandOnDisk) {
  TempDir dir;
  const std::string path = dir.file("kept.zdb");
  Model model = buildBaseline(path);
  auto file = openOrDie(path);
  changeFile(*file, model);  // frames of several classes, to the pending area and straight home
  const auto& changedList = file->cache.changedPages();
  const std::set<const ZdbPage*> changed(changedList.begin(), changedList.end());
  ASSERT_GT(changed.size(), 20u);
  ASSERT_EQ(flush(*file), 0);
  EXPECT_EQ(file->changedPageCount(), 0u);
  const auto& clean = file->cache.cleanPages();
  EXPECT_GE(std::count_if(clean.begin(), clean.end(), [&](const ZdbPage* p) { return changed.count(p) != 0; }), 20);
  // A page written home keeps the frame it was written from, for the next encoding.
  for (const ZdbPage* page : clean) {
    EXPECT_FALSE(page->frame) << page->number;
    EXPECT_EQ(frameOf(*page), readFrameFromDisk(*file, page->number)) << page->number;
    if (changed.count(page) != 0) {
      EXPECT_TRUE(page->encodedAsTheyStand()) << page->number;
    }
  }

  // Kept pages that change again are encoded afresh.
  for (int i = 1; i < 600; i += 4) apply(*file, model, rec(keyText(i), "changed after the flush"));
  ASSERT_EQ(flush(*file), 0);
  closeZdbFile(std::move(file));
  expectReadsBack(path, model);
}

// Every cached page that holds a frame, or whose last encoding is said to
// stand, holds what its records encode to from scratch (with its home and
// children filled in as a write fills them).
void expectFramesAreWhatTheRecordsEncodeTo(const ZdbFile& file, int step) {
  for (const auto* list : {&file.cache.cleanPages(), &file.cache.changedPages()}) {
    for (const ZdbPage* page : *list) {
      if (page->number < 0) continue;
      for (const std::optional<Bytes>* frame : {&page->frame, &page->lastEncoded}) {
        if (!*frame || (frame == &page->lastEncoded && !page->encodedAsTheyStand())) continue;
        Bytes kept = **frame;
        codec_bytes::writeU32(static_cast<std::uint32_t>(homeOffsetOf(page->number)), kept.data());
        if (!page->isLeaf()) writeChildNumbers(kept, page->children);
        ASSERT_EQ(kept, frameOf(*page)) << "page " << page->number << " after step " << step;
      }
    }
  }
}

// A seeded run of stream-mode-like work: records that share prefixes and end
// in runs of blanks, as key entries and rows do, added, grown, shrunk,
// changed in place and removed; with the changed pages in memory and a
// flush every few steps, with most of them leaving for the spill store
// after every step, read back as used, and fewer flushes, and with no spill
// store to be had (the pages encoded for it stay, and change again). Frames
// kept from earlier flushes or read back, and frames encoded from part of an
// earlier encoding, must be the bytes encoding from scratch gives, after
// every step.
enum class SpillRoom { kNotNeeded, kUsed, kGone };
void runKeptFramesAgainstScratch(std::size_t changedPageBudget, int stepsPerFlush, SpillRoom room) {
  TempDir dir;
  const std::string folder = dir.file("gone");
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/reused.zdb";
  Model model;
  auto file = openOrDie(path);
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string savedTmpdir = tmpdir ? tmpdir : "";
  if (room == SpillRoom::kGone) {
    std::filesystem::remove_all(folder);
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  const std::size_t budgetBefore = setChangedPageBudget(changedPageBudget);
  std::mt19937 rng(21);
  auto recordText = [&] {
    std::string text(rng() % 40, static_cast<char>('a' + rng() % 3));
    text.append(rng() % 24, ' ');
    if (rng() % 9 == 0) text.append(rng() % 3000, 'x');
    return text + std::to_string(rng() % 100);
  };
  for (int step = 0; step < 2500 && !::testing::Test::HasFatalFailure(); ++step) {
    const std::string key = "k" + std::to_string(rng() % 1500);
    const int action = static_cast<int>(rng() % 10);
    if (action < 6) {
      apply(*file, model, rec(key, recordText()));
    } else if (action < 8 && model.count(key) != 0) {
      model.erase(key);
      removeRecord(*file, keyOf(key));
    } else if (model.count(key) != 0) {
      const auto at = rng() % 8;
      changeRecordData(*file, keyOf(key), [&](std::span<std::uint8_t> data) {
        if (data.size() <= at) return false;
        data[at] = static_cast<std::uint8_t>('A' + step % 26);
        return true;
      });
      Bytes& bytes = model[key];
      if (bytes.size() > key.size() + at) bytes[key.size() + at] = static_cast<std::uint8_t>('A' + step % 26);
    }
    if (step % stepsPerFlush == stepsPerFlush - 1) {
      ASSERT_EQ(flush(*file), 0);
    }
    keepChangesWithinBudget(*file);
    expectFramesAreWhatTheRecordsEncodeTo(*file, step);
  }
  setChangedPageBudget(budgetBefore);
  if (room == SpillRoom::kGone) {
    if (tmpdir) ::setenv("TMPDIR", savedTmpdir.c_str(), 1);
    else ::unsetenv("TMPDIR");
    EXPECT_EQ(file->spilled.size(), 0u);
  }
  ASSERT_EQ(flush(*file), 0);
  if (room == SpillRoom::kGone) {
    EXPECT_EQ(contents(*file), model);
    EXPECT_TRUE(checkFileStructure(*file).empty());
    return;
  }
  closeZdbFile(std::move(file));
  expectReadsBack(path, model);
}

TEST(FlushTest, KeptAndReusedFramesAreWhatEncodingFromScratchGives) {
  runKeptFramesAgainstScratch(kChangedPageBudget, 7, SpillRoom::kNotNeeded);
  runKeptFramesAgainstScratch(16u << 10, 200, SpillRoom::kUsed);
  runKeptFramesAgainstScratch(16u << 10, 7, SpillRoom::kGone);
}

// Runs `work` in a child that keeps a write journal and ends itself at write
// `limit`. Returns true when the work finished, and succeeded, before the limit.
bool workInChildStoppingAtWrite(int limit, const std::string& journal, const std::function<bool()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    keepWriteJournal(journal);
    int writes = 0;
    setWriteObserver([&] {
      if (++writes == limit) _exit(42);
    });
    _exit(work() ? 0 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 42));
  return WEXITSTATUS(status) == 0;
}

// Frames a few pages apart go home with one write, the bytes between them
// written back as the file holds them: from memory where the file keeps the
// frame between, else read; when they cannot be, each frame goes alone.
// Either way the file ends as it was, and what it keeps is what is on disk:
// the frames written and the frame between them once read.
TEST(FlushTest, FramesCloseTogetherGoHomeInOneWriteWithTheBytesBetweenAsTheyStand) {
  TempDir dir;
  const std::string path = dir.file("close.zdb");
  buildBaseline(path);
  const std::string before = readWhole(path);
  auto file = openOrDie(path);
  ASSERT_EQ(acquireHeader(*file), 0);
  file->committedEnd = fileEnd(file->header);
  int k = 1;
  while (k <= kSizeClasses && pagesInRegion(file->header, k) < 3) ++k;
  ASSERT_LE(k, kSizeClasses);
  const std::int32_t first = file->header.regionStart[k], between = first + k, third = first + 2 * k;
  const std::size_t length = static_cast<std::size_t>(k) * kPageUnit;
  struct Case {
    bool betweenKept, readsFail;
    int writes;
  };
  for (const Case c : {Case{false, false, 1}, Case{false, true, 2}, Case{true, true, 1}}) {
    SCOPED_TRACE(::testing::Message() << "kept " << c.betweenKept << ", reads fail " << c.readsFail);
    file->frames.clear();
    if (c.betweenKept) readFrame(*file, between);
    std::vector<ZdbPage*> pages;
    for (const std::int32_t number : {first, third}) {
      ZdbPage* page = getPage(*file, number);
      page->frame = readFrameFromDisk(*file, number);
      pages.push_back(page);
    }
    int writes = 0;
    setWriteObserver([&] { ++writes; });
    if (c.readsFail) failReadsWhile([] { return true; });
    writeFramesHome(*file, pages);
    failReadsWhile(nullptr);
    setWriteObserver(nullptr);
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(file->error(), 0);
    EXPECT_EQ(readWhole(path), before);
    EXPECT_EQ(expectKeptFramesOnDisk(*file), (c.readsFail && !c.betweenKept ? 2 : 3) * length);
  }
}

// Writes that lie end to end go in one call: the frames written home past
// the committed end with the pending area after them, and the header with
// the frame right after it. The file reads back after each phase, a crash
// between them recovered.
TEST(FlushTest, TheNewHomesGoWithThePendingAreaAndTheHeaderWithTheFrameAfterIt) {
  TempDir dir;
  // Observer calls of a phase: its writes and its commits.
  auto callsOf = [](auto&& phase) {
    int calls = 0;
    setWriteObserver([&] { ++calls; });
    EXPECT_EQ(phase(), 0);
    setWriteObserver(nullptr);
    return calls;
  };
  {
    const std::string path = dir.file("grown.zdb");
    Model model = buildBaseline(path);
    auto file = openOrDie(path);
    const std::uint64_t committedEnd = fileEnd(file->header);
    std::string noRuns(9000, ' ');
    for (std::size_t j = 0; j < noRuns.size(); ++j) noRuns[j] = static_cast<char>('a' + j % 26);
    for (int i = 1; i < 8; i += 2) apply(*file, model, rec(keyText(i), noRuns));
    apply(*file, model, rec(keyText(3), "below the committed end"));
    const int calls = callsOf([&] { return flushPhase1(*file); });
    ASSERT_GT(fileEnd(file->header), committedEnd);  // pages went home past it
    EXPECT_EQ(file->header.pendingStart, fileEnd(file->header));
    EXPECT_EQ(calls, 4);  // homes and area, commit, header, commit
    closeZdbFile(std::move(file));  // as a crash before the second phase
    expectReadsBack(path, model);
    expectReadsBack(path, model, readWrite());  // the writer copies the area home
    expectReadsBack(path, model);
  }
  {
    const std::string path = dir.file("one page.zdb");
    Model model;
    auto file = openOrDie(path);
    apply(*file, model, rec("name", "old"));
    ASSERT_EQ(flush(*file), 0);
    apply(*file, model, rec("name", "new"));
    ASSERT_EQ(flushPhase1(*file), 0);
    ASSERT_EQ(file->header.rootPage, 0);  // its home follows the header
    const int calls = callsOf([&] { return flushPhase2(*file); });
    EXPECT_EQ(calls, 4);  // header and frame, commit, header, commit
    closeZdbFile(std::move(file));
    expectReadsBack(path, model);
  }
}

// A write that fails lets go every kept frame of its stretch, the bytes
// between the frames too; the frames beyond it stay.
TEST(FlushTest, AFailedWriteHomeKeepsNoFrameOfItsStretch) {
  TempDir dir;
  const std::string path = dir.file("failed.zdb");
  buildBaseline(path);
  auto file = openOrDie(path, readOnlyMode());  // every write fails
  ASSERT_EQ(acquireHeader(*file), 0);
  file->committedEnd = fileEnd(file->header);
  int k = 1;
  while (k <= kSizeClasses && pagesInRegion(file->header, k) < 4) ++k;
  ASSERT_LE(k, kSizeClasses);
  const std::int32_t first = file->header.regionStart[k];
  const std::size_t length = static_cast<std::size_t>(k) * kPageUnit;
  for (int i = 0; i < 4; ++i) readFrame(*file, first + i * k);
  std::vector<ZdbPage*> pages;
  for (const std::int32_t number : {first, first + 2 * k}) {
    ZdbPage* page = getPage(*file, number);
    page->frame = readFrameFromDisk(*file, number);
    pages.push_back(page);
  }
  writeFramesHome(*file, pages);
  EXPECT_NE(file->error(), 0);
  file->dos.clearError();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(file->frames.find(homeOffsetOf(first + i * k), length)) << i;
  EXPECT_TRUE(file->frames.find(homeOffsetOf(first + 3 * k), length));
  EXPECT_EQ(expectKeptFramesOnDisk(*file), length);
}

// A stream of flushes into a file: a large file from the second flush that
// ends close to its end, a small one from the fourth, grows ahead by a step
// of zeros, which the later pending areas fill; two such flushes leave a
// small file (the transaction control file) as long as its data. A power
// loss at any write of the stream leaves one of its flushed states, and the
// file is cut back to its data on request (as Close does).
struct GrowingStream {
  const char* name;
  int rowsBefore;   // rows of 12,000 bytes the file holds at the start
  int flushes;      // of three such rows each
  bool large;       // the file holds more than 1 MiB at the start
  std::uint64_t grownPast;  // bytes the file ends past its data at the end, at least
};

class StreamGrowthTest : public ::testing::TestWithParam<GrowingStream> {};

TEST_P(StreamGrowthTest, FlushesLengtheningTheFileGrowItAheadAndAPowerLossKeepsAFlushedState) {
  const GrowingStream& c = GetParam();
  TempDir dir;
  const std::string path = dir.file("stream.zdb"), template_ = dir.file("template.zdb"), journal = dir.file("journal");
  std::string noRuns(12000, ' ');
  for (std::size_t j = 0; j < noRuns.size(); ++j) noRuns[j] = static_cast<char>('a' + j % 26);
  Model start;
  {
    auto file = openOrDie(template_);
    for (int i = 0; i < c.rowsBefore; ++i) apply(*file, start, rec(keyText(i), noRuns));
    ASSERT_EQ(flush(*file), 0);
  }
  // Each flush adds three more rows; the states after each, the start first.
  auto stream = [&](ZdbFile& file, std::vector<Model>& states) {
    states = {start};
    for (int f = 0; f < c.flushes; ++f) {
      Model next = states.back();
      for (int i = 0; i < 3; ++i) apply(file, next, rec(keyText(1000 + 3 * f + i), noRuns));
      if (flush(file) != 0) return false;
      states.push_back(next);
    }
    return true;
  };
  std::vector<Model> states;
  {
    writeWhole(path, readWhole(template_));
    auto file = openOrDie(path);
    ASSERT_EQ(fileEnd(file->header) > (1u << 20), c.large);
    ASSERT_TRUE(stream(*file, states));
    const auto past = static_cast<std::uint64_t>(fileLength(*file)) - fileEnd(file->header);
    if (c.grownPast != 0) EXPECT_GT(past, c.grownPast);
    else EXPECT_LT(past, 64u << 10);  // the last pending area, no step of zeros
    ASSERT_EQ(becomeWriter(*file), 0);
    ASSERT_EQ(acquireHeader(*file), 0);
    EXPECT_EQ(trimToCommittedEnd(*file), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(fileLength(*file)), fileEnd(file->header));
  }
  expectReadsBack(path, states.back());

  for (int limit = 1;; ++limit) {
    writeWhole(path, readWhole(template_));
    ZdbFilePtr file;  // open until the child ends
    const bool finished = workInChildStoppingAtWrite(limit, journal, [&] {
      int error = 0;
      file = openZdbFile(path, readWrite(), error);
      std::vector<Model> ignored;
      return file && stream(*file, ignored);
    });
    simulatePowerLoss(journal, static_cast<std::uint32_t>(limit));
    auto reader = openOrDie(path, readOnlyMode());
    const Model seen = contents(*reader);
    EXPECT_NE(std::find(states.begin(), states.end(), seen), states.end()) << "write " << limit;
    const auto findings = checkFileStructure(*reader);
    EXPECT_TRUE(findings.empty()) << "write " << limit << ": " << findings.front();
    if (finished || ::testing::Test::HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, StreamGrowthTest,
                         ::testing::Values(GrowingStream{"large", 100, 3, true, 128u << 10},
                                           GrowingStream{"small", 2, 5, false, 32u << 10},
                                           GrowingStream{"smallFlushedTwice", 2, 2, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A flush takes the committed header from what this open last read or wrote
// at offset 0: after every kind of write there it must be what the disk holds.
TEST(FlushTest, TheHeaderKnownOnDiskIsWhatTheDiskHolds) {
  TempDir dir;
  const std::string path = dir.file("known.zdb");
  buildBaseline(path);
  auto file = openOrDie(path);
  auto expectAsOnDisk = [&](const char* step) {
    const std::string bytes = readWhole(path);
    const StoredHeader known = headerOnDisk(*file);
    ASSERT_EQ(known.whole, bytes.size() >= kHeaderLength) << step;
    if (!known.whole) return;
    const auto* disk = reinterpret_cast<const std::uint8_t*>(bytes.data());
    EXPECT_EQ(encodeHeader(known.header), encodeHeader(decodeHeader(disk))) << step;
  };
  ASSERT_EQ(acquireHeader(*file), 0);
  expectAsOnDisk("read under the lock");
  insertRecord(*file, rec("new", "row"));
  ASSERT_EQ(flushPhase1(*file), 0);
  expectAsOnDisk("pointing at the pending area");
  ASSERT_EQ(flushPhase2(*file), 0);
  expectAsOnDisk("flushed");
  std::uint8_t garbage[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(writeAt(*file, 100, garbage, sizeof garbage));
  expectAsOnDisk("written over in part");
  ASSERT_TRUE(writeHeaderAt(*file, 0, file->header));
  expectAsOnDisk("written whole");
  // Between this open's locks another program may write the header without
  // raising the change count: the next lock's read is what counts then.
  ASSERT_EQ(releaseHeader(*file), 0);
  {
    ZdbHeader changed = decodeHeader(reinterpret_cast<const std::uint8_t*>(readWhole(path).data()));
    changed.lastId[3] ^= 0x5A;
    const auto bytes = encodeHeader(changed);
    const int other = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::pwrite(other, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(other);
  }
  ASSERT_EQ(acquireHeader(*file), 0);
  expectAsOnDisk("written by another program between locks");
  ASSERT_TRUE(setFileLength(*file, 300));
  expectAsOnDisk("cut short");
}

TEST(FlushTest, AnotherUsersFlushDropsTheCacheOnTheNextOperation) {
  TempDir dir;
  const std::string path = dir.file("two.zdb");
  auto first = openOrDie(path);
  insertRecord(*first, rec("x", "1"));
  ASSERT_EQ(flush(*first), 0);
  auto second = openOrDie(path);
  ASSERT_EQ(acquireHeader(*second), 0);
  EXPECT_TRUE(findRecord(*second, keyOf("x")));
  EXPECT_GT(second->cache.size(), 0u);
  ASSERT_EQ(releaseHeader(*second), 0);

  insertRecord(*first, rec("y", "2"));
  ASSERT_EQ(flush(*first), 0);
  EXPECT_FALSE(findRecord(*second, keyOf("y")));  // its cached root is the old one
  ASSERT_EQ(acquireHeader(*second), 0);
  EXPECT_EQ(second->header.changeCount, first->header.changeCount);
  EXPECT_TRUE(findRecord(*second, keyOf("y")));
  ASSERT_EQ(releaseHeader(*second), 0);

  // The pages the first program kept from its own flush give way as well.
  ASSERT_EQ(becomeWriter(*second), 0);
  ASSERT_EQ(acquireHeader(*second), 0);
  insertRecord(*second, rec("z", "3"));
  ASSERT_EQ(releaseHeader(*second), 0);
  ASSERT_GT(first->cache.size(), 0u);
  EXPECT_FALSE(findRecord(*first, keyOf("z")));
  ASSERT_EQ(acquireHeader(*first), 0);
  EXPECT_TRUE(findRecord(*first, keyOf("z")));
  ASSERT_EQ(releaseHeader(*first), 0);
}

TEST(FlushTest, AWriteFailureDiscardsTheChangesAndKeepsTheFile) {
  TempDir dir;
  const std::string path = dir.file("fail.zdb");
  buildBaseline(path);
  const std::string before = readWhole(path);
  auto file = openOrDie(path, readOnlyMode());  // every write fails
  const Model old = contents(*file);
  insertRecord(*file, rec("zz-new", "data"));
  EXPECT_EQ(flush(*file), 5);
  EXPECT_FALSE(file->dirty);
  EXPECT_EQ(file->changedPageCount(), 0u);
  EXPECT_EQ(file->error(), 0);
  EXPECT_FALSE(findRecord(*file, keyOf("zz-new")));
  EXPECT_EQ(contents(*file), old);
  EXPECT_EQ(readWhole(path), before);
}

// Runs the change and flush in a child that ends itself at write `limit`.
// Returns true when the flush finished before the limit.
bool flushInChildStoppingAtWrite(const std::string& path, int limit) {
  const pid_t child = fork();
  if (child == 0) {
    int writes = 0;
    setWriteObserver([&] {
      if (++writes == limit) _exit(42);
    });
    int error = 0;
    auto file = openZdbFile(path, readWrite(), error);
    if (!file) _exit(2);
    Model ignored;
    changeFile(*file, ignored);
    _exit(flush(*file) == 0 ? 0 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 42) << WEXITSTATUS(status);
  return WEXITSTATUS(status) == 0;
}

TEST(FlushTest, ACrashAtAnyWriteLeavesTheOldOrTheNewState) {
  TempDir dir;
  const std::string path = dir.file("crash.zdb");
  const std::string template_ = dir.file("template.zdb");
  Model oldState = buildBaseline(template_);
  Model newState = oldState;
  {
    writeWhole(path, readWhole(template_));
    auto file = openOrDie(path);
    changeFile(*file, newState);
  }
  ASSERT_NE(oldState, newState);

  int sawOld = 0, sawNew = 0;
  for (int limit = 1;; ++limit) {
    writeWhole(path, readWhole(template_));
    const bool finished = flushInChildStoppingAtWrite(path, limit);

    // A reader sees a consistent state without touching the file.
    const std::string crashed = readWhole(path);
    {
      auto reader = openOrDie(path, readOnlyMode());
      const Model seen = contents(*reader);
      EXPECT_TRUE(seen == oldState || seen == newState) << "reader, write " << limit;
      const auto findings = checkFileStructure(*reader);
      EXPECT_TRUE(findings.empty()) << "write " << limit << ": " << findings.front();
    }
    EXPECT_EQ(readWhole(path), crashed);

    // A writer settles it, and the settled file is sound.
    {
      auto writer = openOrDie(path);
      const Model seen = contents(*writer);
      EXPECT_TRUE(seen == oldState || seen == newState) << "writer, write " << limit;
      (seen == oldState ? sawOld : sawNew) += 1;
    }
    auto settled = openOrDie(path, readOnlyMode());
    EXPECT_FALSE(settled->header.hasPendingArea());
    const auto findings = checkFileStructure(*settled);
    EXPECT_TRUE(findings.empty()) << "settled, write " << limit << ": " << findings.front();
    if (finished || ::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 1);  // recovered from a crash, not only the finished flush
}

// Opens the file for writing (which recovers it) in a child that ends itself
// at write `limit`. Returns true when the open finished before the limit.
bool recoverInChildStoppingAtWrite(const std::string& path, int limit, const std::string& journal) {
  ZdbFilePtr file;  // open until the child ends
  return workInChildStoppingAtWrite(limit, journal, [&] {
    int error = 0;
    file = openZdbFile(path, readWrite(), error);
    return file != nullptr;
  });
}

TEST(FlushTest, ACrashWhileRecoveringIsRecoveredAgain) {
  TempDir dir;
  const std::string path = dir.file("again.zdb");
  const std::string template_ = dir.file("template.zdb");
  buildBaseline(template_);
  Model newState;
  {
    auto file = openOrDie(template_);
    newState = contents(*file);
    changeFile(*file, newState);
    ASSERT_EQ(flushPhase1(*file), 0);
  }
  const std::string journal = dir.file("journal");
  int rounds = 0;
  for (int limit = 1;; ++limit, ++rounds) {
    writeWhole(path, readWhole(template_));
    const bool finished = recoverInChildStoppingAtWrite(path, limit, journal);
    const std::string crashed = readWhole(path);
    // The machine loses power too: the disk keeps none, or some blocks, of
    // what the recovery wrote since its last disk commit.
    for (std::uint32_t order = 0; order < 6 && !::testing::Test::HasFailure(); ++order) {
      const std::string context = "write " + std::to_string(limit) + ", disk order " + std::to_string(order);
      writeWhole(path, crashed);
      simulatePowerLoss(journal, order == 0 ? std::nullopt : std::optional<std::uint32_t>(order));
      auto file = openOrDie(path);
      EXPECT_EQ(contents(*file), newState) << context;
      EXPECT_FALSE(file->header.hasPendingArea());
      const auto findings = checkFileStructure(*file);
      EXPECT_TRUE(findings.empty()) << context << ": " << findings.front();
    }
    if (finished || ::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(rounds, 2);
}

TEST(FlushTest, DenyWriteFilesTakeTheWriterLockWhileCopyingHome) {
  TempDir dir;
  const std::string path = dir.file("dw.zdb");
  auto file = openOrDie(path, {FileAccess::readWrite, FileSharing::denyWrite, true});
  auto reader = openOrDie(path, readOnlyMode());  // deny write lets readers in
  const int readerFd = reader->dos.descriptor();
  std::vector<bool> lockedAtWrite;
  setWriteObserver([&] { lockedAtWrite.push_back(lockedByOthers(readerFd, kLockRegionStart, kWriterLockLength)); });
  insertRecord(*file, rec("a", "1"));
  EXPECT_EQ(flushPhase1(*file), 0);
  ASSERT_FALSE(lockedAtWrite.empty());
  EXPECT_EQ(std::count(lockedAtWrite.begin(), lockedAtWrite.end(), true), 0);
  lockedAtWrite.clear();
  EXPECT_EQ(flushPhase2(*file), 0);
  setWriteObserver(nullptr);
  ASSERT_FALSE(lockedAtWrite.empty());
  EXPECT_EQ(std::count(lockedAtWrite.begin(), lockedAtWrite.end(), false), 0);
  EXPECT_FALSE(lockedByOthers(readerFd, kLockRegionStart, kWriterLockLength));
}

// A read that fails while recovery copies frames home throws out of it: the
// lock that keeps readers of a deny-write file off half-written pages is let
// go all the same.
TEST(FlushTest, AReadFailingWhileCopyingHomeLetsTheHomeWriteLockGo) {
  TempDir dir;
  const std::string path = dir.file("dw.zdb");
  auto file = openOrDie(path, {FileAccess::readWrite, FileSharing::denyWrite, true});
  insertRecord(*file, rec("a", "1"));
  ASSERT_EQ(flush(*file), 0);
  insertRecord(*file, rec("a", "2"));
  ASSERT_EQ(flushPhase1(*file), 0);
  auto reader = openOrDie(path, readOnlyMode());
  setRuntimeErrorHandler([](const std::string&, const std::string&) {});
  failReadsWhile([&] { return file->locks->homeWritesLocked(); });
  // As after a failed second phase: the disk state rules, and a writer settles it.
  EXPECT_THROW(discardChanges(*file), DiskReadFailure);
  failReadsWhile(nullptr);
  setRuntimeErrorHandler(nullptr);
  EXPECT_FALSE(lockedByOthers(reader->dos.descriptor(), kLockRegionStart, kWriterLockLength));
}

TEST(DamagedFileTest, TruncatedAndGarbledFramesFailAsInternalErrors) {
  TempDir dir;
  const std::string path = dir.file("damaged.zdb");
  buildBaseline(path);
  const std::string good = readWhole(path);
  setRuntimeErrorHandler([](const std::string&, const std::string&) {});

  auto readAll = [&](const std::string& bytes) -> int {
    writeWhole(path, bytes);
    try {
      int error = 0;
      auto file = openZdbFile(path, readOnlyMode(), error);
      if (!file) return error;
      contents(*file);
      checkFileStructure(*file);
      return 0;
    } catch (const InternalError& e) {
      return e.check();
    }
  };

  EXPECT_EQ(readAll(good.substr(0, good.size() / 2)), 2510);

  std::string wrongLength = good;
  const ZdbHeader h = decodeHeader(reinterpret_cast<const std::uint8_t*>(good.data()));
  const std::size_t rootAt = homeOffsetOf(h.rootPage);
  wrongLength[rootAt + 4] = static_cast<char>(0xFF);
  wrongLength[rootAt + 5] = static_cast<char>(0x7F);
  EXPECT_EQ(readAll(wrongLength), 1462);

  std::string noSignature = good;
  noSignature[15] = 'x';
  EXPECT_EQ(readAll(noSignature), 36);

  // Random damage anywhere in the pages: an error or a result, never a crash or a hang.
  std::mt19937 rng(9);
  int failures = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bytes = good;
    // Every tenth round damages the header, the rest the pages.
    const std::size_t from = round % 10 == 0 ? 0 : 512;
    const std::size_t span = round % 10 == 0 ? 512 : bytes.size() - 512;
    for (int n = 0; n < 1 + round % 8; ++n) bytes[from + rng() % span] = static_cast<char>(rng());
    if (readAll(bytes) != 0) ++failures;
  }
  EXPECT_GT(failures, 0);
  setRuntimeErrorHandler(nullptr);
}

}  // namespace
}  // namespace zdb::testing
