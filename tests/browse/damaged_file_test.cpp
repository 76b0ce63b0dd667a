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
#include "zdb/internal_error.h"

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

class DamagedNamesFile : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    runtime::initialiseRuntime();
    ASSERT_TRUE(sample::fillSampleFolder(directory.path().toStdString(), 2000, 1).ok);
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

}  // namespace
