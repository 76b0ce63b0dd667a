// Printing and the printer set-up: the set-up dialog's button says what it
// does and the choice it keeps is what the reports print on; with no
// printer on the system the user may save the pages as a PDF file instead.
#include "runtime/printing.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

#include "runtime/printer_setup.h"
#include "tests/reports/report_test_support.h"

namespace {

using namespace reporttest;

// Works the runtime's print and set-up dialogs the way a user would. A test starts a coroutine,
// pumps events until the awaited dialog is up, operates its widgets, and then waits for a done
// flag. The helpers setUp and print store the awaited answer before they set that flag, so an
// answer is read only once done is true. The printer and the kept choice are shared by the whole
// process, and resetPrinter puts them back to a known state between tests.
template <typename T>
T* visible() {
  // Hidden widgets of the right type are passed over, so a dialog that is closed but not yet
  // deleted does not count as found.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<T*>(widget); found && found->isVisible()) return found;
  return nullptr;
}

QCoro::Task<void> setUp(bool* confirmed, bool* done) {
  *confirmed = co_await runtime::printerSetup();
  *done = true;
}

QCoro::Task<void> print(const runtime::PageQueue* pages, bool* printed, bool* done) {
  const QString name = QStringLiteral("pages");
  // The name is a local of this coroutine and stays alive in its frame until the awaited task
  // ends, even if the task only refers to it. The pages are merely pointed to, so the caller must
  // keep them until done.
  auto printing = runtime::printPages(*pages, name);
  *printed = co_await std::move(printing);
  *done = true;
}

// The title is compared as well as the type, because message boxes and file dialogs are QDialogs
// too.
QDialog* setUpDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(widget);
        dialog && dialog->isVisible() && dialog->windowTitle() == QStringLiteral("Print Setup"))
      return dialog;
  return nullptr;
}

void resetPrinter() {
  runtime::printerChoice() = {};
  // Qt switches to PDF output by itself when a file name ends in .pdf, so the name and the format
  // are both put back.
  runtime::printer().setOutputFileName(QString());
  runtime::printer().setOutputFormat(QPrinter::NativeFormat);
  runtime::printer().setPageSize(QPageSize(QPageSize::Letter));
  runtime::printer().setPageOrientation(QPageLayout::Portrait);
}

TEST(PrinterSetupTest, TheButtonSaysItKeepsThePrinterAndThePageForLaterPrinting) {
  resetPrinter();
  bool confirmed = false, done = false;
  runtime::start([&] { return setUp(&confirmed, &done); });
  ASSERT_TRUE(pumpUntil([] { return setUpDialog() != nullptr; }));
  QDialog* dialog = setUpDialog();
  QPushButton* keep = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  EXPECT_EQ(keep->text(), runtime::kKeepSetupText);
  // The ampersand is taken out before comparing, so "&Print" is caught as well as "Print"; text()
  // returns a copy and the button keeps its own text.
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    EXPECT_NE(button->text().remove('&'), QStringLiteral("Print")) << "the set-up prints nothing";
  const QList<QComboBox*> lists = dialog->findChildren<QComboBox*>();
  // Stops the test when the count differs, since both lists are indexed below: the first holds the
  // destinations, the second the page sizes.
  ASSERT_EQ(lists.size(), 2);
  lists[0]->setCurrentIndex(lists[0]->findText(runtime::kPdfFileDestination));
  lists[1]->setCurrentIndex(lists[1]->findText(QPageSize::name(QPageSize::A4)));
  for (QRadioButton* button : dialog->findChildren<QRadioButton*>())
    if (button->text() == QStringLiteral("&Landscape")) button->setChecked(true);
  keep->click();
  ASSERT_TRUE(pumpUntil([&] { return done; }));
  EXPECT_TRUE(confirmed);
  EXPECT_TRUE(runtime::printerChoice().pdfFile);
  // Only the wish for a PDF file is kept at set-up; the file name stays empty until a report is
  // printed and asks for it.
  EXPECT_TRUE(runtime::printer().outputFileName().isEmpty());
  EXPECT_EQ(runtime::printer().pageLayout().pageSize().id(), QPageSize::A4);
  EXPECT_EQ(runtime::printer().pageLayout().orientation(), QPageLayout::Landscape);

  // Cancel keeps the choice as it was.
  done = false;
  runtime::start([&] { return setUp(&confirmed, &done); });
  ASSERT_TRUE(pumpUntil([] { return setUpDialog() != nullptr; }));
  setUpDialog()->findChildren<QComboBox*>()[1]->setCurrentIndex(0);
  setUpDialog()->reject();
  ASSERT_TRUE(pumpUntil([&] { return done; }));
  // The first run left this flag true, so false can only come from the cancelled run.
  EXPECT_FALSE(confirmed);
  EXPECT_EQ(runtime::printer().pageLayout().pageSize().id(), QPageSize::A4);
  resetPrinter();
}

class NoPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps gtest from running the test body, so no dialog is waited for when
    // printing would go to a real printer.
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this system has a printer";
    resetPrinter();
    pages = numberedPages(2);
    runtime::start([this] { return print(pages.get(), &printed, &done); });
  }
  DataDirectory directory;
  // The running print holds a plain pointer to this queue, so it belongs to the fixture and is
  // filled before the print starts.
  std::unique_ptr<runtime::PageQueue> pages;
  bool printed = false, done = false;
};

TEST_F(NoPrinterTest, SaysSoAndSavesThePagesAsAPdfFile) {
  ASSERT_TRUE(pumpUntil([] { return boxCaptioned(QStringLiteral("Print")) != nullptr; }));
  EXPECT_TRUE(boxCaptioned(QStringLiteral("Print"))->text().startsWith(QStringLiteral("There is no printer")));
  ASSERT_TRUE(answer(QStringLiteral("Print"), QMessageBox::Yes));
  ASSERT_TRUE(pumpUntil([] { return visible<QFileDialog>() != nullptr; }));
  QFileDialog* dialog = visible<QFileDialog>();
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  // An empty saved.pdf is put there first so that the replace question must come. As "saved" is
  // typed without its extension, the question also shows that the full name was checked.
  QFile earlier(QStringLiteral("saved.pdf"));
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.close();
  dialog->findChild<QLineEdit*>()->setText(QStringLiteral("saved"));  // the extension is added
  // QFileDialog declares accept() protected while QDialog has it public; the call is virtual, so
  // the file dialog's own version still runs.
  static_cast<QDialog*>(dialog)->accept();  // as the Save button does
  ASSERT_TRUE(answer(QStringLiteral("Save the Report as a PDF File"), QMessageBox::Yes)) << "replace the file?";
  ASSERT_TRUE(pumpUntil([&] { return done; }));
  EXPECT_TRUE(printed);
  ASSERT_TRUE(QFile::exists(QStringLiteral("saved.pdf")));
  const QString text =
      runTool(QStringLiteral("pdftotext"), {QStringLiteral("saved.pdf"), QStringLiteral("-")}).value_or(QString());
  EXPECT_TRUE(text.contains(QStringLiteral("Page 1")) && text.contains(QStringLiteral("Page 2"))) << text.toStdString();
  // The tool pdftotext ends every page with a form feed, so two pages give two of them.
  EXPECT_EQ(text.count('\f'), 2);
}

TEST_F(NoPrinterTest, NoPrintsNothing) {
  ASSERT_TRUE(answer(QStringLiteral("Print"), QMessageBox::No));
  ASSERT_TRUE(pumpUntil([&] { return done; }));
  EXPECT_FALSE(printed);
  EXPECT_TRUE(QDir::current().entryList(QDir::Files).isEmpty());
}

}  // namespace

namespace {

TEST(PdfFileChosenTest, PrintingAsksForTheFileWithoutAWordAboutPrinters) {
  DataDirectory directory;
  resetPrinter();
  runtime::printerChoice().pdfFile = true;  // as the set-up keeps it
  auto pages = numberedPages(1);
  bool printed = false, done = false;
  // The watcher exists before printing starts, so a box put up at the very beginning is not
  // missed.
  BoxWatcher boxes;
  runtime::start([&] { return print(pages.get(), &printed, &done); });
  ASSERT_TRUE(pumpUntil([] { return visible<QFileDialog>() != nullptr; }));
  visible<QFileDialog>()->findChild<QLineEdit*>()->setText(QStringLiteral("chosen.pdf"));
  static_cast<QDialog*>(visible<QFileDialog>())->accept();
  ASSERT_TRUE(pumpUntil([&] { return done; }));
  EXPECT_TRUE(printed);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(QFile::exists(QStringLiteral("chosen.pdf")));
  // A failed ASSERT leaves the test before this line, which is why the tests also reset at their
  // start.
  resetPrinter();
}

}  // namespace

namespace {

TEST(PrintFailureTest, AFileThatCannotBeWrittenIsToldOfAndCountsAsNotPrinted) {
  DataDirectory directory;
  resetPrinter();
  // A plain file stands where the path needs a folder, so opening "not-a-folder/pages.pdf" fails
  // whatever rights the user has.
  QFile notAFolder(QStringLiteral("not-a-folder"));
  ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
  notAFolder.close();
  runtime::printer().setOutputFormat(QPrinter::PdfFormat);
  runtime::printer().setOutputFileName(QFileInfo(notAFolder).absoluteFilePath() + QStringLiteral("/pages.pdf"));
  auto pages = numberedPages(1);
  // Starts at true, so the false expected below must have been written by the print.
  bool printed = true, done = false;
  runtime::start([&] { return print(pages.get(), &printed, &done); });
  ASSERT_TRUE(pumpUntil([] { return boxCaptioned(QStringLiteral("Print")) != nullptr; }));
  // The question about a missing printer has the same caption, so the text has to tell the two
  // apart.
  EXPECT_TRUE(boxCaptioned(QStringLiteral("Print"))->text().contains(QStringLiteral("could not be printed")));
  ASSERT_TRUE(answer(QStringLiteral("Print"), QMessageBox::Ok));
  ASSERT_TRUE(pumpUntil([&] { return done; }));
  EXPECT_FALSE(printed);
  resetPrinter();
}

}  // namespace
