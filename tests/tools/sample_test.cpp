// The sample phone book: a small sample is reproducible from its seed, every
// file it writes passes the structural check, the files hold the counts in
// proportion to the contacts, and a folder holding data is never touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "data/file_list.h"
#include "zdb/engine_error.h"
#include "zdb/error_codes.h"
#include "zdb/file_state.h"  // the engine's memory budget
#include "zdb/statements.h"
#include "zdb/table_check.h"
#include "tools/sample/sample_fill.h"
#include "tests/tools/temporary_root.h"

namespace {

namespace fs = std::filesystem;
using namespace data;

using SampleFolder = toolstest::TemporaryRoot;

// Cuts the blanks that pad a field to its width. For text of blanks alone find_last_not_of gives
// npos, npos + 1 wraps to 0, and the whole text is erased.
std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Every row of a file in record order, each as its record and memos.
std::vector<std::string> rowsOf(const std::string& folder, DataFile& file) {
  // file.fileName carries no folder, so the file is opened from within its folder. The checks
  // below are EXPECTs, which do not leave the function, so the old working folder is put back even
  // after a failed one.
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  std::vector<std::string> rows;
  statements::Open(file, 0x42);
  EXPECT_EQ(zdb::lastErrorCode(), 0) << file.fileName;
  statements::SetFile(file);
  for (;;) {
    statements::Next(file);
    if (zdb::lastErrorCode() != 0) break;
    std::string row(file.record.begin(), file.record.end());
    // The memos follow the record, so the field offsets the tests use count from the start of the
    // row, and comparing two rows compares their memos too.
    for (const zdb::MemoDeclaration& memo : file.memos) row.append(memo.buffer.begin(), memo.buffer.end());
    rows.push_back(row);
  }
  // The loop ends on any error, but only running out of records is the right one. It is looked at
  // before Close, while the code is still the one Next left.
  EXPECT_EQ(zdb::lastErrorCode(), zdb::kRecordNotAvailable) << file.fileName;
  statements::Close(file);
  fs::current_path(previous);
  return rows;
}

TEST_F(SampleFolder, SmallSampleHasEveryFileSoundAndInProportion) {
  const sample::FillResult result = sample::fillSampleFolder(folder("book"), 300, 7);
  ASSERT_TRUE(result.ok) << result.message;

  for (const DataFile* file : kDataFiles) {
    EXPECT_EQ(zdb::checkZdbFile(folder("book") + "/" + file->fileName), std::vector<std::string>{})
        << file->fileName;
  }
  const std::vector<std::string> contacts = rowsOf(folder("book"), zorb);
  EXPECT_EQ(contacts.size(), 300u);
  // 300 contacts give 300 * 3 / 2 = 450 rows here, as 7000 give 10500 in the next test; RELATIONS
  // has one row a contact and Specials_Days one for two.
  EXPECT_EQ(rowsOf(folder("book"), ASSOC).size(), 450u);
  EXPECT_EQ(rowsOf(folder("book"), RELATIONS).size(), 300u);
  EXPECT_EQ(rowsOf(folder("book"), Specials_Days).size(), 150u);
  EXPECT_EQ(rowsOf(folder("book"), bug_report).size(), 3u);
}

// Each file goes in one transaction, here far beyond the engine's memory
// budget for changed pages: most wait in its spill store until the commit.
TEST_F(SampleFolder, AFileLoadedInOneTransactionBeyondTheMemoryBudgetHoldsEveryRow) {
  const std::size_t budget = zdb::setChangedPageBudget(64u << 10);
  const bool filled = sample::fillSampleFolder(folder("book"), 7000, 3).ok;
  // Put back before the ASSERT, which returns from the test at once when it fails and would leave
  // the small budget to the tests that run after it.
  zdb::setChangedPageBudget(budget);
  ASSERT_TRUE(filled);
  EXPECT_EQ(zdb::checkZdbFile(folder("book") + "/" + ASSOC.fileName), std::vector<std::string>{});
  const std::vector<std::string> appointments = rowsOf(folder("book"), ASSOC);
  EXPECT_EQ(appointments.size(), 10500u);
  EXPECT_EQ(rowsOf(folder("book"), zorb).size(), 7000u);
}

TEST_F(SampleFolder, SameSeedWritesTheSameRowsAndAnotherSeedOthers) {
  ASSERT_TRUE(sample::fillSampleFolder(folder("a"), 120, 42).ok);
  ASSERT_TRUE(sample::fillSampleFolder(folder("b"), 120, 42).ok);
  ASSERT_TRUE(sample::fillSampleFolder(folder("c"), 120, 43).ok);
  for (DataFile* file : kDataFiles) {
    const std::vector<std::string> a = rowsOf(folder("a"), *file);
    // Two empty lists would be equal and prove nothing about the seed.
    EXPECT_FALSE(a.empty()) << file->fileName;
    EXPECT_EQ(a, rowsOf(folder("b"), *file)) << file->fileName;
    EXPECT_NE(a, rowsOf(folder("c"), *file)) << file->fileName;
  }
}

TEST_F(SampleFolder, ContactsReadBackAsMadeWithSharedAndAccentedNames) {
  // Made with the same count and seed as the folder, so contact(i) tells what row i must hold.
  const sample::SampleContent content(400, 5);
  ASSERT_TRUE(sample::fillSampleFolder(folder("book"), 400, 5).ok);
  const std::vector<std::string> rows = rowsOf(folder("book"), zorb);
  ASSERT_EQ(rows.size(), 400u);

  std::set<std::string> lastNames;
  std::set<std::string> caseFolded;
  bool accented = false;
  for (std::uint32_t i = 0; i < rows.size(); ++i) {
    const sample::Contact c = content.contact(i);
    // Through the OEM set and back: every letter the sample uses survives.
    EXPECT_EQ(trimmed(rows[i].substr(0, 15)), c.lastName) << i;
    EXPECT_EQ(trimmed(rows[i].substr(82, 15)), c.telephone) << i;
    EXPECT_EQ(trimmed(rows[i].substr(572)), c.comments) << i;
    lastNames.insert(c.lastName);
    std::string upper = c.lastName;
    // toupper takes no negative value but EOF, and an accented letter in a plain char may be
    // negative, hence the cast to unsigned char.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    caseFolded.insert(upper);
    for (unsigned char ch : c.lastName + c.firstName) accented |= ch >= 0xC0;
  }
  // Fewer than 300 names for 400 contacts means at least 101 contacts repeat a last name already
  // seen.
  EXPECT_LT(lastNames.size(), 300u) << "many contacts share a last name";
  EXPECT_LT(caseFolded.size(), lastNames.size()) << "some names differ only in letter case";
  EXPECT_TRUE(accented);
}

TEST_F(SampleFolder, OtherFilesBelongToTheContactsLastNames) {
  const sample::SampleContent content(200, 9);
  std::set<std::string> lastNames;
  for (std::uint32_t i = 0; i < 200; ++i) lastNames.insert(content.contactLastName(i));
  ASSERT_TRUE(sample::fillSampleFolder(folder("book"), 200, 9).ok);

  for (const std::string& row : rowsOf(folder("book"), ASSOC)) EXPECT_TRUE(lastNames.count(trimmed(row.substr(0, 20))));
  for (const std::string& row : rowsOf(folder("book"), RELATIONS))
    EXPECT_TRUE(lastNames.count(trimmed(row.substr(100, 20))));
  for (const std::string& row : rowsOf(folder("book"), Specials_Days))
    EXPECT_TRUE(lastNames.count(trimmed(row.substr(32, 20))));
  std::set<std::string> authorizations;
  for (const std::string& row : rowsOf(folder("book"), bug_report)) authorizations.insert(row.substr(20, 20));
  // A set drops duplicates, so three entries mean three different values in bytes 20 to 39.
  EXPECT_EQ(authorizations.size(), 3u);
}

TEST_F(SampleFolder, FolderHoldingADataFileIsRefusedAndLeftAsItWas) {
  fs::create_directories(folder("mine"));
  // The stream below is a temporary, closed with its text written before the fill looks at the
  // folder.
  const std::string mine = folder("mine") + "/REL.DAT";
  { std::ofstream(mine) << "my relatives"; }

  const sample::FillResult result = sample::fillSampleFolder(folder("mine"), 50, 1);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find("REL.DAT"), std::string::npos) << result.message;
  std::ifstream in(mine);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "my relatives");
  // A refusal that came only after some files were made would leave a half-filled folder; zorb.dat
  // stands for them.
  EXPECT_FALSE(fs::exists(folder("mine") + "/zorb.dat"));
}

TEST_F(SampleFolder, EmptySampleCreatesEmptyFiles) {
  ASSERT_TRUE(sample::fillSampleFolder(folder("empty"), 0, 1).ok);
  // rowsOf also expects the Open to succeed and the first Next to report no record, so an Open
  // that fails does not pass as an empty file.
  for (DataFile* file : kDataFiles) EXPECT_TRUE(rowsOf(folder("empty"), *file).empty()) << file->fileName;
}

}  // namespace
