// The names list on real files: the progress window and the ways a scan
// ends (an empty file, Cancel, the close box), a one-page report, two
// reports at once, a scan whose file another thread reads between slices,
// and the printed pages read back from a PDF file: page count, and the
// heading, sub-heading and detail items where the layout places them.
#include "reports/names.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>
#include <map>

#include "data/zorb.h"
#include "reports/progress_window.h"
#include "runtime/control.h"
#include "runtime/printer_setup.h"
#include "shell/procedures.h"
#include "tests/forms/contacts.h"
#include "tests/reports/pdf_words.h"
#include "tests/reports/report_test_support.h"
#include "tools/sample/sample_fill.h"

namespace {

using namespace reporttest;
namespace progress = reports::progress;

constexpr char kProgressLabel[] = "NAMES$PROGRESSWINDOW";
constexpr char kPreviewLabel[] = "REPORTPREVIEW$PREVIEWWINDOW";

QCoro::Task<void> runNames(reports::ReportSettings settings) { co_await reports::runReport(std::move(settings)); }

class NamesReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::printer().setOutputFormat(QPrinter::PdfFormat);
    runtime::printer().setOutputFileName(QDir::current().absoluteFilePath(QStringLiteral("names.pdf")));
    runtime::printer().setPageSize(QPageSize(QPageSize::Letter));
  }
  void TearDown() override {
    runtime::printer().setOutputFileName(QString());
    runtime::printer().setOutputFormat(QPrinter::NativeFormat);
    EXPECT_EQ(data::zorb.useCount, 0) << "the report must leave its file";
  }

  void start(reports::ReportSettings settings = reports::names::settings()) {
    startForm(run, 0, [settings] { return runNames(settings); });
  }
  // Runs until the preview opens or the report ends; notes whether a preview showed.
  runtime::Window* waitForPreview() {
    pumpUntil([this] { return openWindow(kPreviewLabel) != nullptr || run.done; });
    return openWindow(kPreviewLabel);
  }
  bool finished() {
    return pumpUntil([this] {
      previewShown = previewShown || openWindow(kPreviewLabel) != nullptr;
      return run.done;
    });
  }
  QString pdf() const { return runtime::printer().outputFileName(); }
  // A report of sample contacts whose timer never comes: the window shows
  // what the first record read left.
  runtime::Window* startSlowly(std::uint32_t contacts) {
    if (!sample::fillSampleFolder(QDir::currentPath().toStdString(), contacts, 7).ok) return nullptr;
    start(slowly());
    return waitForWindow(kProgressLabel, run);
  }
  static reports::ReportSettings slowly() {
    reports::ReportSettings settings = reports::names::settings();
    settings.timerInterval = 60000;
    return settings;
  }

  DataDirectory directory;
  FormRun run;
  bool previewShown = false;
};

void addContacts(const std::vector<Contact>& contacts) {
  for (const Contact& c : contacts) ASSERT_EQ(addContact(c), 0);
}

TEST_F(NamesReportTest, AnEmptyFileShowsNoPreviewAndEndsCancelled) {
  start();
  ASSERT_TRUE(finished());
  EXPECT_FALSE(previewShown);
  EXPECT_EQ(run.response, call::kCancelled);
  EXPECT_EQ(openWindow(kProgressLabel), nullptr);
  EXPECT_FALSE(QFile::exists(pdf()));
}

TEST_F(NamesReportTest, TheProgressWindowStartsAtZeroAndCancelEndsTheScan) {
  runtime::Window* window = startSlowly(1200);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->text(0), QStringLiteral("Generating Report"));
  EXPECT_EQ(window->text(progress::kUpperText), QString());
  EXPECT_EQ(window->text(progress::kPercentText), QStringLiteral("0.0% Completed"));
  EXPECT_EQ(widgetOf(*window, progress::kBar)->width(), 0);
  click(*window, progress::kCancel);
  ASSERT_TRUE(finished());
  EXPECT_FALSE(previewShown);
  EXPECT_EQ(run.response, call::kCancelled);
  EXPECT_FALSE(QFile::exists(pdf()));
}

// Closing the progress window is no way to finish a report: it counts as
// Cancel, although records were read.
TEST_F(NamesReportTest, ClosingTheProgressWindowCountsAsCancel) {
  runtime::Window* window = startSlowly(50);
  ASSERT_NE(window, nullptr);
  // One record of fifty read: 2 percent, in the picture's five places.
  EXPECT_EQ(window->text(progress::kPercentText), QStringLiteral("  2.0% Completed"));
  EXPECT_EQ(widgetOf(*window, progress::kBar)->width(), widgetOf(*window, progress::kCancel)->width() * 2 / 50);
  window->topWidget()->close();
  ASSERT_TRUE(finished());
  EXPECT_FALSE(previewShown);
  EXPECT_EQ(run.response, call::kCancelled);
}

TEST_F(NamesReportTest, OneContactGivesOnePageAndCancelInThePreviewPrintsNothing) {
  addContacts({{"Lonely", "Lou"}});
  registerWorkingProcedures();  // as the menu item "&Print Names List" starts it
  const runtime::Procedure names = findProcedure("NAMES");
  ASSERT_TRUE(names);
  startForm(run, 0, names);
  runtime::Window* preview = waitForPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->statusText(4), QStringLiteral("Page 1 of 1"));
  command(*preview, kCancel);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);  // the file was processed
  EXPECT_FALSE(QFile::exists(pdf()));
}

TEST_F(NamesReportTest, PagesThatCannotBeKeptAreToldOfAndNoEmptyPreviewShows) {
  addContacts({{"Lonely", "Lou"}});
  // A file where the temporary folder should be: nothing can be made in it,
  // not even by root.
  QFile notAFolder(QStringLiteral("not-a-folder"));
  ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
  notAFolder.close();
  const QByteArray previous = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFileInfo(notAFolder).absoluteFilePath().toUtf8());
  BoxWatcher boxes;
  start();
  const bool told = answer(QStringLiteral("Generating Report"), QMessageBox::Ok);
  if (!told && openWindow(kPreviewLabel)) command(*openWindow(kPreviewLabel), kCancel);
  if (previous.isNull()) qunsetenv("TMPDIR");
  else qputenv("TMPDIR", previous);
  ASSERT_TRUE(told);
  ASSERT_TRUE(finished());
  EXPECT_FALSE(previewShown);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("temporary folder"))) << boxes.shown[0].text.toStdString();
}

TEST_F(NamesReportTest, TwoReportsRunAtOnceAndEachEndsOnItsOwn) {
  ASSERT_NE(startSlowly(20), nullptr);
  FormRun second;
  startForm(second, 0, [] { return runNames(slowly()); });
  ASSERT_TRUE(pumpUntil([] {
    int open = 0;
    for (runtime::Window* w : runtime::Window::openWindows()) open += w->definition().label == kProgressLabel;
    return open == 2;
  }));
  EXPECT_EQ(data::zorb.useCount, 2);
  std::vector<runtime::Window*> windows;
  for (runtime::Window* w : runtime::Window::openWindows())
    if (w->definition().label == kProgressLabel) windows.push_back(w);
  click(*windows[1], progress::kCancel);  // the younger ends first
  ASSERT_TRUE(pumpUntil([&] { return second.done; }));
  EXPECT_FALSE(run.done);
  EXPECT_EQ(data::zorb.useCount, 1);
  click(*windows[0], progress::kCancel);
  ASSERT_TRUE(finished());
  EXPECT_EQ(second.response, call::kCancelled);
}

TEST_F(NamesReportTest, AnOpenPreviewLeavesTheWindowsOfOtherThreadsLive) {
  addContacts({{"Lonely", "Lou"}});
  start();
  runtime::Window* preview = waitForPreview();
  ASSERT_NE(preview, nullptr);
  FormRun second;
  startForm(second, 0, [] { return runNames(slowly()); });
  ASSERT_TRUE(pumpUntil([] { return openWindow(kProgressLabel) != nullptr; }));
  runtime::Window* progressWindow = openWindow(kProgressLabel);
  EXPECT_TRUE(progressWindow->topWidget()->isEnabled());
  click(*progressWindow, progress::kCancel);
  ASSERT_TRUE(pumpUntil([&] { return second.done; }));
  EXPECT_EQ(openWindow(kPreviewLabel), preview);
  EXPECT_TRUE(preview->topWidget()->isEnabled());
  command(*preview, kCancel);
  ASSERT_TRUE(finished());
}

TEST_F(NamesReportTest, PrintedPagesCarryTheHeadingAndEachContactWhereTheLayoutPlacesThem) {
  ASSERT_TRUE(havePoppler()) << "poppler-utils (pdftotext, pdftoppm) are part of the set-up";
  std::vector<Contact> contacts;
  for (int i = 0; i < 8; ++i) contacts.push_back({"Last" + std::to_string(i), "First" + std::to_string(i)});
  addContacts(contacts);
  start();
  runtime::Window* preview = waitForPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->statusText(4), QStringLiteral("Page 1 of 2"));
  command(*preview, kPrint);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
  ASSERT_TRUE(QFile::exists(pdf()));

  // Two pages, each with its heading.
  const QString layout =
      runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf(), QStringLiteral("-")}).value_or(QString());
  EXPECT_EQ(layout.count('\f'), 2);
  EXPECT_EQ(layout.count(QStringLiteral("Report By Last Name")), 2);

  const std::vector<Word> words = wordsOf(pdf());
  for (int page = 1; page <= 2; ++page) {
    expectWordAt(words, page, QStringLiteral("Zorbindex"), 1000 + 1250, 1000 + 104);
    expectWordAt(words, page, QStringLiteral("Report"), 1000 + 1563, 1000 + 625);
  }
  // The heading is 24 points, the sub-heading 18.
  const Word* heading = findWord(words, 1, QStringLiteral("Zorbindex"));
  const Word* sub = findWord(words, 1, QStringLiteral("Report"));
  ASSERT_TRUE(heading && sub);
  EXPECT_NEAR((heading->yMax - heading->yMin) / (sub->yMax - sub->yMin), 24.0 / 18.0, 0.1);

  // The first detail band starts at the body's top; a band is as tall as
  // its lowest item ends (the telephone label's 208 below 833), so six fit
  // the body's 7000 and the seventh contact opens page 2.
  expectWordAt(words, 1, QStringLiteral("Name:"), 1000 + 104, 2000);
  expectWordAt(words, 1, QStringLiteral("Last0"), 1000 + 729, 2000);
  expectWordAt(words, 1, QStringLiteral("First0"), 1000 + 2083, 2000);
  expectWordAt(words, 1, QStringLiteral("Address"), 1000 + 104, 2000 + 208);
  expectWordAt(words, 1, QStringLiteral("City"), 1000 + 2500, 2000 + 208);
  expectWordAt(words, 1, QStringLiteral("State"), 1000 + 104, 2000 + 417);
  expectWordAt(words, 1, QStringLiteral("ZIP"), 1000 + 1250, 2000 + 417);
  expectWordAt(words, 1, QStringLiteral("Telephone"), 1000 + 104, 2000 + 833);
  for (int band = 0; band < 6; ++band) expectWordAt(words, 1, QStringLiteral("Name:"), 1000 + 104, 2000 + band * 1041, band);
  EXPECT_EQ(findWord(words, 1, QStringLiteral("Name:"), 6), nullptr);
  expectWordAt(words, 2, QStringLiteral("Last6"), 1000 + 729, 2000);
  expectWordAt(words, 2, QStringLiteral("Last7"), 1000 + 729, 2000 + 1041);

  // The page as a picture: ink where the heading is, none above the header
  // band nor left of the body.
  const QImage picture = pageImage(pdf(), 1, 50);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(425, 550));  // letter at 50 dots per inch
  auto inkIn = [&](QRect area) {
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) ink += qGray(picture.pixel(x, y)) < 128;
    return ink;
  };
  const double dot = 50 / 1000.0;  // dots per thousandth
  EXPECT_GT(inkIn(QRect(QPoint(2250 * dot, 1104 * dot), QPoint(4792 * dot, 1625 * dot))), 50);
  EXPECT_EQ(inkIn(QRect(QPoint(0, 0), QPoint(424, 1000 * dot - 2))), 0);
  EXPECT_EQ(inkIn(QRect(QPoint(0, 0), QPoint(1100 * dot - 2, 549))), 0);
}

// Another thread reading the file between two slices moves the file's
// sequence and record buffer; the report still prints every contact once.
TEST_F(NamesReportTest, ReadsOfOtherThreadsBetweenSlicesLoseNoContact) {
  ASSERT_TRUE(havePoppler());
  ASSERT_TRUE(sample::fillSampleFolder(QDir::currentPath().toStdString(), 1100, 11).ok);
  std::multiset<std::string> stored;
  {
    OpenFile use(data::zorb);
    statements::SetFile(data::zorb);
    for (statements::Next(data::zorb); zdb::lastErrorCode() == 0; statements::Next(data::zorb))
      stored.insert(runtime::fromAnsi(trimmed(data::ZOR_LAST_NAME.get())).toStdString());
  }
  QTimer browse;  // plays a browse paging through the names in key order
  QObject::connect(&browse, &QTimer::timeout, [] {
    if (data::zorb.useCount == 0) return;
    statements::SetKey(data::zorb, data::ZOR_KEY_LAST_NAME);
    statements::Next(data::zorb);
    statements::Next(data::zorb);
  });
  browse.start(0);
  start();
  runtime::Window* preview = waitForPreview();
  browse.stop();
  ASSERT_NE(preview, nullptr);
  command(*preview, kPrint);
  ASSERT_TRUE(finished());

  std::multiset<std::string> printed;
  const QString layout =
      runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf(), QStringLiteral("-")}).value_or(QString());
  static const QRegularExpression nameLine(QStringLiteral("^\\s*Name:\\s+(\\S(?:.*?\\S)?)(?:\\s{2,}|$)"));
  for (const QString& line : layout.split('\n')) {
    const auto match = nameLine.match(line);
    if (match.hasMatch()) printed.insert(match.captured(1).toStdString());
  }
  EXPECT_EQ(printed.size(), 1100u);
  EXPECT_TRUE(printed == stored);

}

}  // namespace
