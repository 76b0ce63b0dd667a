// The bug report through the slot the bug form calls it by: one report a
// page, read back from the printed PDF: the heading, the labels and values
// where the layout places them, the two memos wrapped inside their frames,
// and the frames themselves in the page's picture.
#include "reports/bug_print.h"

#include <QDir>
#include <QImage>
#include <QPrinter>

#include "data/bug_report.h"
#include "runtime/called_procedures.h"
#include "runtime/printer_setup.h"
#include "shell/procedures.h"
#include "tests/reports/pdf_words.h"
#include "tests/reports/report_test_support.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"

namespace {

using namespace reporttest;

constexpr char kPreviewLabel[] = "REPORTPREVIEW$PREVIEWWINDOW";

// Both records share the fixed fields and differ only in the four arguments. The record and its
// memos are cleared first, so the second call takes nothing over from the first. A failed ASSERT
// here leaves only this helper, not the test that called it.
void addBug(const std::string& lastName, const std::string& authorization, const std::string& description,
            const std::string& suggestions) {
  OpenFile use(data::bug_report);
  data::clearRecord(data::bug_report);
  data::clearMemos(data::bug_report);
  data::BUG_LAST_NAME.set(lastName);
  data::BUG_AUTHORAZATION_NO.set(authorization);
  data::BUG_BUG.set("Crash");
  data::BUG_DATE.set("12/24/2026");
  data::BUG_ERR_MESSAGE.set("GPF");
  data::BUG_DESCRIPTION.set("Windows95");
  data::BUG_DESC.set(description);
  data::BUG_SUG.set(suggestions);
  statements::Add(data::bug_report);
  ASSERT_EQ(zdb::lastErrorCode(), 0);
}

TEST(BugPrintTest, EachReportPrintsOnAPageOfItsOwnWithItsMemosInsideTheirFrames) {
  ASSERT_TRUE(havePoppler());
  DataDirectory directory;
  registerWorkingProcedures();
  // The slot is checked after registration and before it is called, so an empty one ends the test
  // here.
  ASSERT_TRUE(runtime::calledProcedures().BUG_PRINT);
  runtime::printer().setOutputFormat(QPrinter::PdfFormat);
  runtime::printer().setOutputFileName(QDir::current().absoluteFilePath(QStringLiteral("bugs.pdf")));
  runtime::printer().setPageSize(QPageSize(QPageSize::Letter));
  // The description is long enough to need a second line, while the suggestions carry an explicit
  // line break. The capitals keep "LAST" from matching the label "Last", since findWord compares
  // whole words exactly.
  addBug("Tester", "A-1",
         "THE PROGRAM STOPS WHEN THE LIST IS SCROLLED PAST ITS LAST PAGE WITH A GENERAL PROTECTION FAULT",
         "first idea\r\nsecond idea");
  addBug("Other", "A-2", "short", "none");

  FormRun run;
  startForm(run, 0, runtime::calledProcedures().BUG_PRINT);
  ASSERT_TRUE(pumpUntil([] { return openWindow(kPreviewLabel) != nullptr; }));
  runtime::Window* preview = openWindow(kPreviewLabel);
  EXPECT_EQ(preview->statusText(4), QStringLiteral("Page 1 of 2"));
  command(*preview, kPrint);
  ASSERT_TRUE(pumpUntil([&] { return run.done; }));
  EXPECT_EQ(run.response, call::kCompleted);
  EXPECT_EQ(data::bug_report.useCount, 0);
  // The path is copied before the shared printer is reset, because everything below reads the PDF
  // through it.
  const QString pdf = runtime::printer().outputFileName();
  runtime::printer().setOutputFileName(QString());
  runtime::printer().setOutputFormat(QPrinter::NativeFormat);

  const std::vector<Word> words = wordsOf(pdf);
  int pages = 0;
  // This takes the highest page that holds a word, so a blank page at the end would not count.
  for (const Word& w : words) pages = std::max(pages, w.page);
  EXPECT_EQ(pages, 2);
  for (int page = 1; page <= 2; ++page) {
    // Each sum is the band's offset on the paper plus the item's place in the band, in thousandths
    // of an inch: 500 + 2396 = 2896, about 208.5 points. The heading band starts 500 down, the
    // detail band 1500.
    expectWordAt(words, page, QStringLiteral("Bug"), 500 + 2396, 500 + 313);
    expectWordAt(words, page, QStringLiteral("Zorbindex"), 500 + 1875, 500 + 729);
    expectWordAt(words, page, QStringLiteral("Last"), 500 + 313, 1500);
    expectWordAt(words, page, QStringLiteral("Authorization"), 500 + 1875, 1500);
    expectWordAt(words, page, QStringLiteral("Windows95"), 500 + 4583, 1500 + 1042);
    expectWordAt(words, page, QStringLiteral("Suggestions"), 500 + 2813, 1500 + 2917);
  }
  expectWordAt(words, 1, QStringLiteral("Tester"), 500 + 104, 1500 + 313);
  expectWordAt(words, 1, QStringLiteral("A-1"), 500 + 1771, 1500 + 313);
  expectWordAt(words, 2, QStringLiteral("Other"), 500 + 104, 1500 + 313);

  // The description wraps inside its place; the suggestions keep their line break.
  expectWordAt(words, 1, QStringLiteral("THE"), 500 + 208, 1500 + 1875);
  int descriptionLines = 0;
  double lastLine = -1;
  for (const Word& w : words) {
    // Only words between 242 and about 310.5 points down count as description. One running past
    // the frame's bottom is skipped, so it cannot help reach the two lines expected below.
    if (w.page != 1 || w.yMin < (1500 + 1875) * kPoint - 1 || w.yMax > (1500 + 1771 + 1042) * kPoint) continue;
    EXPECT_GE(w.xMin, (500 + 208) * kPoint - 1) << w.text.toStdString();
    EXPECT_LE(w.xMax, (500 + 208 + 6563) * kPoint + 1) << w.text.toStdString();
    // Words on one line share their top to within a point; a top lower than that starts a new
    // line.
    if (w.yMin > lastLine + 1) {
      ++descriptionLines;
      lastLine = w.yMin;
    }
  }
  EXPECT_EQ(descriptionLines, 2);
  const Word* firstIdea = findWord(words, 1, QStringLiteral("first"));
  const Word* secondIdea = findWord(words, 1, QStringLiteral("second"));
  ASSERT_TRUE(firstIdea && secondIdea);
  EXPECT_NEAR(firstIdea->yMin, (1500 + 3333) * kPoint, 5);
  EXPECT_GT(secondIdea->yMin, firstIdea->yMax - 1);

  // The frames: black borders where the layout puts them, at 100 dots per inch.
  const QImage picture = pageImage(pdf, 1, 100);
  ASSERT_FALSE(picture.isNull());
  auto dark = [&](int x, int y) { return qGray(picture.pixel(x, y)) < 128; };
  // A neighbouring pixel also counts, since dividing thousandths by 10 drops the fraction: the top
  // border at 3271 is looked for in row 327.
  auto darkNear = [&](int x, int y) { return dark(x, y) || dark(x, y - 1) || dark(x, y + 1) || dark(x - 1, y) || dark(x + 1, y); };
  const int frameTop = (1500 + 1771) / 10, frameLeft = (500 + 104) / 10;
  const int frameRight = (500 + 104 + 6771) / 10, frameBottom = (1500 + 1771 + 1042) / 10;
  // Probes stay 5 pixels clear of the corners, so the side borders cannot pass for the top or
  // bottom one.
  for (int x = frameLeft + 5; x < frameRight - 5; x += 25) {
    EXPECT_TRUE(darkNear(x, frameTop)) << "top border at " << x;
    EXPECT_TRUE(darkNear(x, frameBottom)) << "bottom border at " << x;
  }
  for (int y = frameTop + 5; y < frameBottom - 5; y += 10) {
    EXPECT_TRUE(darkNear(frameLeft, y)) << "left border at " << y;
    EXPECT_TRUE(darkNear(frameRight, y)) << "right border at " << y;
  }
  EXPECT_FALSE(dark(frameRight - 20, frameBottom - 5)) << "no fill";
  const int suggestionsTop = (1500 + 3229) / 10;
  // This frame's right border lies at column 747, ten pixels beyond the description's 737, so the
  // one-pixel tolerance cannot confuse the two.
  EXPECT_TRUE(darkNear((500 + 104 + 6875) / 10, suggestionsTop + 20));
}

}  // namespace
