// Reads in key order over a file whose key tree has damaged index pages:
// Next and Previous pass over the subtrees that cannot be read, in order and
// ending normally, a search for a value in a lost range lands beside it, and
// each damaged page is reported with the file's path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "tests/zdb/driver_fixture.h"
#include "zdb/btree.h"
#include "zdb/error_codes.h"
#include "zdb/internal_error.h"
#include "zdb/record_kinds.h"
#include "zdb/zdb_file.h"

namespace {

using namespace zdbtest;

// Rows keyed by a number and a long label: entries of about 240 bytes keep
// about ten to a page, so that a few thousand rows make a tree of four levels.
constexpr std::uint16_t kLabelLength = 230, kRowLength = 4 + kLabelLength;
constexpr int kRows = 5000;

struct Wide : zdb::FileDeclaration {
  Wide()
      : FileDeclaration("wide.dat", zdb::kMayCreate, kRowLength,
                        zdb::RecordDescriptorBuilder("WID:RECORD")
                            .field(zdb::kLong, 0, "WID:NUMBER")
                            .text(zdb::kString, 4, "WID:LABEL", kLabelLength)
                            .finish()) {
    addKey("WID:KEY_NUMBER", 0, {1, 2});
  }
  void set(std::int32_t number) {
    std::memcpy(record.data(), &number, 4);
    std::memset(record.data() + 4, ' ', kLabelLength);
    const std::string label = "label " + std::to_string(number);
    std::memcpy(record.data() + 4, label.data(), label.size());
  }
  std::int32_t number() const {
    std::int32_t n;
    std::memcpy(&n, record.data(), 4);
    return n;
  }
};

// A page of the intact tree: where it stands and the row numbers of the key
// entries under it.
struct TreePage {
  std::int32_t number = 0;
  std::uint8_t level = 0;
  std::int32_t parent = -1;  // none for the root
  bool entriesOnly = true;  // nothing but key entries (and the empty record) under it
  std::set<std::uint32_t> rows;
};

// The tree's pages in key order, each level from left to right.
std::vector<TreePage> pagesOf(const std::string& path) {
  int error = 0;
  auto file = zdb::openZdbFile(path, {zdb::FileAccess::read, zdb::FileSharing::denyNone, false}, error);
  EXPECT_EQ(error, 0);
  std::vector<TreePage> pages;
  std::function<std::size_t(std::int32_t, std::int32_t)> visit = [&](std::int32_t number, std::int32_t parent) {
    zdb::ZdbPage* page = zdb::getPage(*file, number);
    const std::size_t at = pages.size();
    pages.push_back({number, page->level, parent});
    if (page->isLeaf()) {
      for (std::size_t i = 0; i < page->records().size(); ++i) {
        const zdb::ZdbRecord record = page->records()[i].toRecord();
        const zdb::RecordKind kind = zdb::kindOf(record.key());
        if (kind == zdb::RecordKind::kKeyEntry) {
          pages[at].rows.insert(zdb::entryRecordNumber(record).value());
        } else if (kind != zdb::RecordKind::kEmpty) {
          pages[at].entriesOnly = false;
        }
      }
      return at;
    }
    const std::vector<std::int32_t> children = page->children;  // the page may go while its children load
    for (std::int32_t child : children) {
      const TreePage& below = pages[visit(child, number)];
      pages[at].entriesOnly = pages[at].entriesOnly && below.entriesOnly;
      std::set<std::uint32_t> rows = below.rows;
      pages[at].rows.insert(rows.begin(), rows.end());
    }
    return at;
  };
  visit(zdb::fileHeader(*file).rootPage, -1);
  zdb::closeZdbFile(std::move(file));
  std::stable_sort(pages.begin(), pages.end(), [](const TreePage& a, const TreePage& b) { return a.level > b.level; });
  return pages;
}

void overwriteFrame(const std::string& path, std::int32_t page) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  std::mt19937 noise(static_cast<std::uint32_t>(page));
  std::string bytes(256, '\0');
  for (char& b : bytes) b = static_cast<char>(noise());
  file.seekp(static_cast<std::streamoff>(page) * 256 + 512);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Which index pages a case damages, from the intact tree's pages.
using Choice = std::function<std::vector<std::int32_t>(const std::vector<TreePage>&)>;

// The pages of a level holding only entries, in key order.
std::vector<const TreePage*> entryPagesAt(const std::vector<TreePage>& pages, std::uint8_t level) {
  std::vector<const TreePage*> found;
  for (const TreePage& page : pages)
    if (page.level == level && page.entriesOnly) found.push_back(&page);
  return found;
}

// Two neighbours in key order whose parents are the same (or not).
std::vector<std::int32_t> twoInARow(const std::vector<TreePage>& pages, bool sameParent) {
  const auto level1 = entryPagesAt(pages, 1);
  for (std::size_t i = 1; i + 1 < level1.size(); ++i)
    if ((level1[i]->parent == level1[i + 1]->parent) == sameParent) return {level1[i]->number, level1[i + 1]->number};
  return {};
}

struct Case {
  const char* name;
  Choice choose;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DamagedKeyWalk : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    zdb::setDamagedFileHandler([this](const std::string&, const std::string& message, const std::string& path) {
      reports.push_back(message);
      EXPECT_EQ(path, directory.file("wide.dat"));
    });
    Create(wide);
    Open(wide, 0x42);
    ASSERT_EQ(error(), 0);
    Stream(wide);
    for (int i = 0; i < kRows; ++i) {
      wide.set((i * 389) % kRows + 1);  // the key's order is not the rows' order
      Add(wide);
      ASSERT_EQ(error(), 0);
      numberOfRow[static_cast<std::uint32_t>(Position(wide))] = static_cast<std::uint32_t>(wide.number());
    }
    intact = walk(true);
    Close(wide);

    const std::vector<TreePage> pages = pagesOf(directory.file("wide.dat"));
    ASSERT_EQ(pages.front().level, 3) << "a tree of four levels";
    damaged = GetParam().choose(pages);
    ASSERT_FALSE(damaged.empty());
    for (std::int32_t number : damaged) {
      const auto page = std::find_if(pages.begin(), pages.end(), [&](const TreePage& p) { return p.number == number; });
      for (std::uint32_t row : page->rows) lost.insert(numberOfRow.at(row));
      overwriteFrame(directory.file("wide.dat"), number);
    }
    for (std::uint32_t row : intact)
      if (!lost.contains(row)) readable.push_back(row);
    ASSERT_GT(lost.size(), 0u);
    Open(wide, 0x42);
    ASSERT_EQ(error(), 0);
  }
  void TearDown() override {
    Close(wide);
    zdb::setDamagedFileHandler(nullptr);
  }

  // The numbers of a whole walk in key order, forward or backward.
  std::vector<std::uint32_t> walk(bool forward) {
    std::vector<std::uint32_t> rows;
    SetKey(wide, wide.keys[0]);
    for (forward ? Next(wide) : Previous(wide); error() == 0; forward ? Next(wide) : Previous(wide)) {
      rows.push_back(static_cast<std::uint32_t>(wide.number()));
      if (rows.size() > 2 * kRows) break;  // a walk that never ends
    }
    EXPECT_EQ(error(), zdb::kRecordNotAvailable);
    return rows;
  }

  void expectOneReportPerDamagedPage() {
    EXPECT_EQ(reports.size(), damaged.size());
    for (const std::string& message : reports)
      EXPECT_TRUE(message.starts_with("Internal error : zdbbt line ")) << message;
    reports.clear();
  }

  WorkingDirectory directory;
  Wide wide;
  std::vector<std::uint32_t> intact, readable;  // the rows' numbers in key order
  std::set<std::uint32_t> lost;                  // the numbers of the rows under damaged pages
  std::map<std::uint32_t, std::uint32_t> numberOfRow;
  std::vector<std::int32_t> damaged;
  std::vector<std::string> reports;
};

TEST_P(DamagedKeyWalk, NextAndPreviousReturnEveryReadableEntryInOrder) {
  EXPECT_EQ(walk(true), readable);
  expectOneReportPerDamagedPage();
  std::vector<std::uint32_t> backward = walk(false);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, readable);
  expectOneReportPerDamagedPage();
}

TEST_P(DamagedKeyWalk, ASearchInTheLostRangeLandsBesideIt) {
  // The middle entry of the lost range, and the readable entries around it.
  std::vector<std::uint32_t> lostInOrder;
  for (std::uint32_t row : intact)
    if (lost.contains(row)) lostInOrder.push_back(row);
  const std::uint32_t value = lostInOrder[lostInOrder.size() / 2];
  const auto after = std::find_if(readable.begin(), readable.end(), [&](std::uint32_t row) { return row > value; });
  ASSERT_NE(after, readable.end());

  wide.set(static_cast<std::int32_t>(value));
  SetKeyAt(wide, wide.keys[0]);
  Next(wide);
  ASSERT_EQ(error(), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(wide.number()), *after);
  EXPECT_FALSE(reports.empty());
  reports.clear();

  wide.set(static_cast<std::int32_t>(value));
  SetKeyAt(wide, wide.keys[0]);
  Previous(wide);
  if (after == readable.begin()) {  // the lost range began the key
    EXPECT_EQ(error(), zdb::kRecordNotAvailable);
  } else {
    ASSERT_EQ(error(), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(wide.number()), *std::prev(after));
  }
  EXPECT_FALSE(reports.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedKeyWalk,
    ::testing::Values(Case{"OneIndexPage",
                           [](const std::vector<TreePage>& pages) {
                             const auto level1 = entryPagesAt(pages, 1);
                             return std::vector{level1[level1.size() / 2]->number};
                           }},
                      Case{"AChildOfTheRoot",
                           [](const std::vector<TreePage>& pages) {
                             const auto level2 = entryPagesAt(pages, 2);
                             return std::vector{level2[level2.size() / 2]->number};
                           }},
                      Case{"TwoIndexPagesInARowUnderOneParent",
                           [](const std::vector<TreePage>& pages) { return twoInARow(pages, true); }},
                      Case{"TwoIndexPagesInARowUnderTwoParents",
                           [](const std::vector<TreePage>& pages) { return twoInARow(pages, false); }}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
