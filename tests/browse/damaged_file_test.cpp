// The names browse over a names file with a damaged page in the middle: the
// user is told once which file is damaged and how to list and rescue what it
// holds, and the browse goes on showing what it can read.
#include <QFile>
#include <QMessageBox>
#include <random>
#include <set>

#include "browse/browse_names.h"
#include "browse_fixture.h"
#include "runtime/runtime.h"
#include "tools/sample/sample_fill.h"
#include "zdb/error_codes.h"
#include "zdb/internal_error.h"
#include "zdb/salvage.h"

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

// 4 KiB of noise over the middle of the file.
void damageTheMiddle(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const qint64 at = (file.size() / 2) / 256 * 256 + 512;
  std::mt19937 noise(7);
  QByteArray bytes(4096, 0);
  for (char& b : bytes) b = static_cast<char>(noise());
  ASSERT_TRUE(file.seek(at));
  ASSERT_EQ(file.write(bytes), bytes.size());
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

}  // namespace
