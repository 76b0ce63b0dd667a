// The names browse over a names file with a damaged page in the middle, or
// with the page of the last-name key over the V names damaged: the
// user is told once which file is damaged and how to list and rescue what it
// holds, and the browse goes on showing what it can read.
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <cctype>
#include <random>
#include <set>

#include "browse/browse_names.h"
#include "browse_fixture.h"
#include "runtime/runtime.h"
#include "tools/sample/sample_fill.h"
#include "zdb/error_codes.h"
#include "zdb/header_access.h"
#include "zdb/internal_error.h"
#include "zdb/key_value.h"
#include "zdb/page_cache.h"
#include "zdb/salvage.h"
#include "zdb/zdb_file.h"
#include "zdb/zdb_table.h"

namespace {

using namespace browse_testing;
using namespace browse_names;

std::vector<QMessageBox*> runtimeErrorBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box && box->isVisible() && box->windowTitle() == "Runtime error") boxes.push_back(box);
  }
  return boxes;
}

// Noise over `length` bytes of the file from `at`.
void overwrite(const QString& path, qint64 at, int length) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  std::mt19937 noise(7);
  QByteArray bytes(length, 0);
  for (char& b : bytes) b = static_cast<char>(noise());
  ASSERT_TRUE(file.seek(at));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// 4 KiB of noise over the middle of the file.
void damageTheMiddle(const QString& path) { overwrite(path, QFileInfo(path).size() / 2 / 256 * 256 + 512, 4096); }

// The number of the page of the last-name key on which an entry for `value`
// would lie, read from the names file. (In the sample one index page holds
// the whole key, so the V names have a leaf of the key to themselves, not an
// index page.)
std::int32_t keyPageOverLastName(const std::string& value) {
  openForTest(data::zorb);
  zdb::ZdbTable& table = *data::zorb.table;
  data::clearRecord(data::zorb);
  data::ZOR_LAST_NAME.set(value);
  const zdb::ZdbRecord entry = zdb::makeEntry(table.schema.keys[data::ZOR_KEY_LAST_NAME.index], table.table,
                                              data::zorb.record, 0);
  EXPECT_EQ(zdb::acquireHeader(*table.file), 0);
  zdb::ZdbPage* page = zdb::getPage(*table.file, zdb::fileHeader(*table.file).rootPage);
  while (!page->isLeaf()) {
    const std::size_t i = page->records().firstAbove(entry.key()) - 1;
    page = zdb::getPage(*table.file, page->children.at(i));
  }
  const std::int32_t number = page->number;
  zdb::releaseHeader(*table.file);
  statements::Close(data::zorb);
  return number;
}

// Every contact's names and telephone, in the order of the last-name key.
std::vector<std::string> contactsInKeyOrder() {
  std::vector<std::string> contacts;
  openForTest(data::zorb);
  statements::SetKey(data::zorb, data::ZOR_KEY_LAST_NAME);
  for (statements::Next(data::zorb); zdb::lastErrorCode() == 0; statements::Next(data::zorb))
    contacts.push_back(data::ZOR_LAST_NAME.get() + data::ZOR_FIRST_NAME.get() + data::ZOR_TELEPHONE.get());
  EXPECT_EQ(zdb::lastErrorCode(), zdb::kRecordNotAvailable);
  statements::Close(data::zorb);
  return contacts;
}

class DamagedNamesFile : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    runtime::initialiseRuntime();
    ASSERT_TRUE(sample::fillSampleFolder(directory.path().toStdString(), 2000, 1).ok);
    ASSERT_TRUE(QFile::copy(directory.filePath("zorb.dat"), directory.filePath("zorb.intact")));
    damageTheMiddle(directory.filePath("zorb.dat"));
  }
  void TearDown() override {
    for (QMessageBox* box : runtimeErrorBoxes()) box->button(QMessageBox::Ok)->click();
    BrowseTest::TearDown();
    zdb::setRuntimeErrorHandler(nullptr);
    zdb::setDamagedFileHandler(nullptr);
  }
};

// Paging from the top passes the contacts whose rows were on the damaged
// pages (until the damaged part of the key itself), and every later read of
// the damage leaves the one box per cause that came first.
TEST_F(DamagedNamesFile, OneBoxPerCauseNamesTheFileAndPagingGoesOnPastTheDamage) {
  runtime::Window* window = startBrowse(BROWSE_NAMES, "BROWSE_NAMES$BROWSEWINDOW");
  ASSERT_NE(window, nullptr);
  runtime::ListControl* names = list(window, kNamesList);
  const int pages = 100;
  std::set<std::string> seen;
  for (int i = 0; i < pages; ++i) {
    const auto last = column(names, 0), telephone = column(names, 2);
    for (std::size_t row = 0; row < last.size(); ++row) seen.insert(last[row] + telephone[row]);
    key(names, Qt::Key_PageDown);
  }
  EXPECT_GE(seen.size(), static_cast<std::size_t>(pages * names->visibleRows()) * 9 / 10);
  for (char c : {'v', 'w', 'z'}) type(names, c);

  const auto boxes = runtimeErrorBoxes();
  ASSERT_FALSE(boxes.empty());
  std::set<QString> texts;
  const QString path = directory.filePath("zorb.dat");
  for (QMessageBox* box : boxes) {
    EXPECT_TRUE(texts.insert(box->text()).second) << "stacked: " << box->text().toStdString();
    EXPECT_TRUE(box->text().startsWith("Internal error : zdbbt line ")) << box->text().toStdString();
    EXPECT_TRUE(box->text().contains("The data file " + path + " is damaged or cannot be read."));
    EXPECT_TRUE(box->text().contains("zdbtool check " + path + " lists the damage."));
  }
}

// The salvaged copy takes the damaged file's place: the program opens it,
// finds every copied contact by each key, and meets no damage any more.
TEST_F(DamagedNamesFile, TheSalvagedCopyTakesTheDamagedFilesPlace) {
  const std::string damaged = directory.filePath("zorb.dat").toStdString();
  const zdb::SalvageResult salvaged = zdb::salvageZdbFile(damaged, damaged + ".new");
  ASSERT_TRUE(salvaged.written) << salvaged.failure;
  ASSERT_EQ(salvaged.tables.size(), 1u);
  EXPECT_GT(salvaged.tables.front().rowsLost(), 0u);
  ASSERT_TRUE(QFile::remove(directory.filePath("zorb.dat")));
  ASSERT_TRUE(QFile::rename(directory.filePath("zorb.dat.new"), directory.filePath("zorb.dat")));

  const std::vector<std::string> copied = contactsInKeyOrder();
  EXPECT_EQ(copied.size(), salvaged.tables.front().rowsCopied);
  // In the intact file's order: each key entry was built as the program
  // builds it (text keys in the file's own character set).
  ASSERT_TRUE(QFile::rename(directory.filePath("zorb.dat"), directory.filePath("zorb.salvaged")));
  ASSERT_TRUE(QFile::rename(directory.filePath("zorb.intact"), directory.filePath("zorb.dat")));
  const std::vector<std::string> intact = contactsInKeyOrder();
  std::size_t at = 0;
  for (const std::string& contact : intact)
    if (at < copied.size() && copied[at] == contact) ++at;
  EXPECT_EQ(at, copied.size()) << "the copy's order departs from the intact file's at " << at;
  testing_gui::pump();
  EXPECT_TRUE(runtimeErrorBoxes().empty());
}

// The key's page over the V names is damaged: typing v finds the first
// readable name at or after V, not the end of the list, and the damage is
// reported as on a data page.
class DamagedNamesKey : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    runtime::initialiseRuntime();
    ASSERT_TRUE(sample::fillSampleFolder(directory.path().toStdString(), 2000, 1).ok);
    forEachInKeyOrder(data::ZOR_KEY_LAST_NAME, [this] { lastNames.push_back(trimmed(data::ZOR_LAST_NAME.get())); });
    const std::int32_t page = keyPageOverLastName("V");
    overwrite(directory.filePath("zorb.dat"), qint64{page} * 256 + 512, 256);
  }
  void TearDown() override {
    for (QMessageBox* box : runtimeErrorBoxes()) box->button(QMessageBox::Ok)->click();
    BrowseTest::TearDown();
    zdb::setRuntimeErrorHandler(nullptr);
    zdb::setDamagedFileHandler(nullptr);
  }

  std::vector<std::string> lastNames;  // of the intact file, in key order
};

TEST_F(DamagedNamesKey, TypingVLandsOnTheFirstReadableNameFromV) {
  ASSERT_GT(lastNames.size(), 1000u);
  runtime::Window* window = startBrowse(BROWSE_NAMES, "BROWSE_NAMES$BROWSEWINDOW");
  ASSERT_NE(window, nullptr);
  runtime::ListControl* names = list(window, kNamesList);
  type(names, 'v');
  const std::string landed = highlighted(names);
  ASSERT_FALSE(landed.empty());
  EXPECT_GE(std::toupper(static_cast<unsigned char>(landed.front())), 'V') << landed;
  // Names after the lost range: the browse did not run to the end.
  EXPECT_NE(landed, lastNames.back());
  const auto at = std::find(lastNames.begin(), lastNames.end(), landed);
  ASSERT_NE(at, lastNames.end());
  EXPECT_LT(at - lastNames.begin(), static_cast<std::ptrdiff_t>(lastNames.size()) - names->visibleRows())
      << "landed on the last page";

  const auto boxes = runtimeErrorBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  const QString path = directory.filePath("zorb.dat");
  EXPECT_TRUE(boxes.front()->text().startsWith("Internal error : zdbbt line ")) << boxes.front()->text().toStdString();
  EXPECT_TRUE(boxes.front()->text().contains("zdbtool check " + path + " lists the damage."));
}

}  // namespace
