// The open-file dialog service: it starts on the given file with the given
// title and filters, returns the confirmed file's full path or nothing on
// Cancel, keeps the working directory, and leaves other threads' windows live.
#include "runtime/file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "runtime/thread.h"
#include "tests/support/gui_helpers.h"

namespace {

using namespace runtime;
using testing_gui::pumpUntil;

// Runs askOpenFile as a coroutine, finds the dialog it puts up among the application's top-level
// widgets and works it as a user would. The fixture owns the request and the Asked into which
// askFor writes its outcome. A test gets the dialog from ask(), confirms or rejects it, then pumps
// events until done is true before it reads chosen. That wait also keeps the fixture alive while
// the coroutine still holds a pointer into it.
struct Asked {
  bool done = false;
  std::optional<QString> chosen;
};

// The request is taken by value because the coroutine outlives the call that starts it. chosen is
// stored before done, so a true done means the answer is there.
QCoro::Task<void> askFor(OpenFileRequest request, Asked* asked) {
  asked->chosen = co_await askOpenFile(std::move(request));
  asked->done = true;
}

// Hidden dialogs are passed over, and null means none is showing yet, which lets ask() poll this.
QFileDialog* openDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    if (dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

// ASSERT_TRUE returns only from this helper, so after a failed open SetUp carries on with the
// failure recorded.
void touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
}

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory.isValid());
    ASSERT_TRUE(QDir(directory.path()).mkdir("pictures"));
    picture = directory.path() + "/pictures/face.gif";
    other = directory.path() + "/pictures/other.bmp";
    touch(picture);
    touch(other);
    request.title = QStringLiteral("Pick an Image File");
    request.filters = {{QStringLiteral("All Files"), QStringLiteral("*.*")},
                       {QStringLiteral("JPG"), QStringLiteral("*.JPG")}};
    request.fileName = picture;
    workingDirectory = QDir::currentPath();
  }

  // EXPECT_TRUE is used because ASSERT_TRUE cannot return from a function with a result. After a
  // timeout the result may be null, so callers check it first.
  QFileDialog* ask() {
    start([this] { return askFor(request, &asked); });
    EXPECT_TRUE(pumpUntil([] { return openDialog() != nullptr; }));
    return openDialog();
  }

  QTemporaryDir directory;
  QString picture, other, workingDirectory;
  OpenFileRequest request;
  Asked asked;
};

TEST_F(FileDialogTest, StartsOnTheGivenFileWithTitleAndFilters) {
  QFileDialog* dialog = ask();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Pick an Image File");
  EXPECT_EQ(dialog->nameFilters(), QStringList({"All Files (*)", "JPG (*.JPG *.jpg)"}));
  EXPECT_EQ(dialog->selectedNameFilter(), "All Files (*)");
  // Canonical paths are compared because the temporary directory may be reached through a symbolic
  // link.
  EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(directory.path() + "/pictures").canonicalPath());
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
  dialog->reject();
  ASSERT_TRUE(pumpUntil([this] { return asked.done; }));
}

TEST_F(FileDialogTest, ConfirmedFileComesBackWithItsFullPath) {
  QFileDialog* dialog = ask();
  ASSERT_NE(dialog, nullptr);
  QDir::setCurrent(directory.path());  // as if the dialog had moved it
  // This is the object name of the entry in Qt's own dialog; a native platform dialog has no such
  // child.
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  // The request started on face.gif, so naming other.bmp proves the answer comes from the dialog
  // and not from the request.
  name->setText(other);
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_TRUE(pumpUntil([this] { return asked.done; }));
  ASSERT_TRUE(asked.chosen.has_value());
  EXPECT_EQ(QFileInfo(*asked.chosen).canonicalFilePath(), QFileInfo(other).canonicalFilePath());
  EXPECT_TRUE(QFileInfo(*asked.chosen).isAbsolute());
  // The test itself moved the directory while the dialog was up, so this holds only if the service
  // puts it back.
  EXPECT_EQ(QDir::currentPath(), workingDirectory);
}

TEST_F(FileDialogTest, CancelGivesNothing) {
  QFileDialog* dialog = ask();
  ASSERT_NE(dialog, nullptr);
  dialog->reject();
  ASSERT_TRUE(pumpUntil([this] { return asked.done; }));
  EXPECT_FALSE(asked.chosen.has_value());
  EXPECT_EQ(QDir::currentPath(), workingDirectory);
}

TEST(FileDialogFilter, EveryFileAndExtensionsInEitherCase) {
  EXPECT_EQ(dialogNameFilter({"All Files", "*.*"}), "All Files (*)");
  // The space that ends the label is dropped, so only one stands before the bracket.
  EXPECT_EQ(dialogNameFilter({"ZSOFT Graphic Format ", "*.PCX"}), "ZSOFT Graphic Format (*.PCX *.pcx)");
}

}  // namespace
