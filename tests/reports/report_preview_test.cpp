// The print preview on queues of numbered pages: single, facing and zoom
// views with their commands, status zones and enabled states, the jump
// window, clicks on the pages, and the ways the preview ends.
#include "reports/report_preview.h"

#include <QMenuBar>
#include <QSpinBox>
#include <QTest>

#include "tests/reports/report_test_support.h"

namespace {

using namespace reporttest;

// Runs REPORTPREVIEW on small queues of numbered pages and checks what the user sees after each
// step. The fixture's open builds the queue, starts the preview as a form and waits for its
// window. A test then triggers menu commands, clicks or keys, and compares the page numbers in the
// four pictures, the status zones and the enabled states. It ends the preview itself and calls
// finished, after which run.response tells how the preview ended.
constexpr char kPreviewLabel[] = "REPORTPREVIEW$PREVIEWWINDOW";
constexpr char kJumpLabel[] = "REPORTPREVIEW$JUMPWINDOW";

QCoro::Task<void> previewOf(const runtime::PageQueue* pages) { co_await REPORTPREVIEW(*pages); }

class PreviewTest : public ::testing::Test {
 protected:
  // Call it once in a test: a second call would free the queue that the running preview still
  // points to. The callers check the result for null before they use the window.
  runtime::Window* open(int pageCount) {
    pages = numberedPages(pageCount);
    startForm(run, 0, [this] { return previewOf(pages.get()); });
    return waitForWindow(kPreviewLabel, run);
  }
  bool finished() { return pumpUntil([this] { return run.done; }); }

  // Declared before run and therefore destroyed after it, so the pages outlast the record of the
  // form that shows them.
  std::unique_ptr<runtime::PageQueue> pages;
  FormRun run;
};

TEST_F(PreviewTest, OnePageHasNoPagingAndNoFacingViewAlsoAfterAZoom) {
  runtime::Window* window = open(1);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->text(0), QStringLiteral("Print Preview"));
  // The four numbers stand for left, right, single and zoom, and 0 means hidden or without a page.
  // Here page 1 is in the single picture and the other three show nothing.
  EXPECT_EQ(shownPages(*window), (Shown{0, 0, 1, 0}));
  EXPECT_EQ(window->statusText(2), QString());
  EXPECT_EQ(window->statusText(3), QStringLiteral("Single Page"));
  EXPECT_EQ(window->statusText(4), QStringLiteral("Page 1 of 1"));
  // The second round repeats the checks after a zoom in and out, so a command wrongly enabled by
  // the way back would be noticed.
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(enabled(*window, kPreviousPage));
    EXPECT_FALSE(enabled(*window, kNextPage));
    EXPECT_FALSE(enabled(*window, kFacing));
    command(*window, kZoom);
    EXPECT_EQ(shownPages(*window), (Shown{0, 0, 0, 1}));
    EXPECT_EQ(window->statusText(2), QStringLiteral("ZOOM"));
    EXPECT_EQ(window->text(kZoom), QStringLiteral("&Zoom Out!"));
    EXPECT_EQ(window->statusMessage(kZoom), QStringLiteral("Zoom out to full page mode"));
    EXPECT_FALSE(enabled(*window, kFacing));
    command(*window, kZoom);
    EXPECT_EQ(window->text(kZoom), QStringLiteral("&Zoom In!"));
    EXPECT_EQ(window->statusMessage(kZoom), QStringLiteral("Zoom in on a page of this report"));
    EXPECT_EQ(window->statusText(4), QStringLiteral("Page 1 of 1"));
  }
  command(*window, kCancel);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCancelled);
}

TEST_F(PreviewTest, FivePagesInFacingViewStartWithPageOneAloneOnTheRight) {
  runtime::Window* window = open(5);
  ASSERT_NE(window, nullptr);
  command(*window, kFacing);
  EXPECT_EQ(window->text(kFacing), QStringLiteral("&Single Pages!"));
  EXPECT_EQ(window->statusMessage(kFacing), QStringLiteral("View the report one page at a time"));
  // Facing pages lie as in a book: even pages on the left, odd ones on the right. Page 1 has no
  // left neighbour, and five pages are shown as 1, then 2 and 3, then 4 and 5.
  EXPECT_EQ(shownPages(*window), (Shown{0, 1, 0, 0}));
  EXPECT_EQ(window->statusText(3), QStringLiteral("Facing Pages"));
  EXPECT_EQ(window->statusText(4), QStringLiteral("Page 1 of 5"));
  EXPECT_FALSE(enabled(*window, kPreviousPage));
  command(*window, kNextPage);
  EXPECT_EQ(shownPages(*window), (Shown{2, 3, 0, 0}));
  EXPECT_EQ(window->statusText(4), QStringLiteral("Pages 2 and 3 of 5"));
  command(*window, kNextPage);
  EXPECT_EQ(shownPages(*window), (Shown{4, 5, 0, 0}));
  EXPECT_EQ(window->statusText(4), QStringLiteral("Pages 4 and 5 of 5"));
  EXPECT_FALSE(enabled(*window, kNextPage));
  EXPECT_TRUE(enabled(*window, kPreviousPage));
  command(*window, kPreviousPage);
  EXPECT_EQ(shownPages(*window), (Shown{2, 3, 0, 0}));
  // Print closes the preview with a completed response, while Cancel gives a cancelled one; the
  // caller can tell by this whether to print.
  command(*window, kPrint);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
}

TEST_F(PreviewTest, FourPagesEndWithPageFourAloneOnTheLeft) {
  runtime::Window* window = open(4);
  ASSERT_NE(window, nullptr);
  command(*window, kNextPage);  // single view, page 2
  command(*window, kFacing);    // page 2 goes left: pages 2 and 3
  EXPECT_EQ(shownPages(*window), (Shown{2, 3, 0, 0}));
  command(*window, kNextPage);
  // Page 4 has no page 5 beside it, so the right picture shows 0 and the status names one page
  // instead of a pair.
  EXPECT_EQ(shownPages(*window), (Shown{4, 0, 0, 0}));
  EXPECT_EQ(window->statusText(4), QStringLiteral("Page 4 of 4"));
  EXPECT_FALSE(enabled(*window, kNextPage));

  // Zoom In from the menu zooms the page that is shown, and Zoom Out comes
  // back to it.
  command(*window, kZoom);
  EXPECT_EQ(shownPages(*window), (Shown{0, 0, 0, 4}));
  EXPECT_EQ(window->statusText(4), QStringLiteral("Page 4 of 4"));
  // The message names the view that Zoom Out returns to: facing pages here, the full page when the
  // zoom began in single view.
  EXPECT_EQ(window->statusMessage(kZoom), QStringLiteral("Zoom out to facing page mode"));
  command(*window, kZoom);
  EXPECT_EQ(shownPages(*window), (Shown{4, 0, 0, 0}));

  command(*window, kFacing);  // single pages again
  // Leaving the facing view keeps the place in the report: page 4 stays and the preview does not
  // go back to page 1.
  EXPECT_EQ(shownPages(*window), (Shown{0, 0, 4, 0}));
  EXPECT_EQ(window->statusText(4), QStringLiteral("Page 4 of 4"));
  EXPECT_EQ(window->text(kFacing), QStringLiteral("&Facing Pages!"));
  command(*window, kCancel);
  ASSERT_TRUE(finished());
}

TEST_F(PreviewTest, ClickingTheLeftPageZoomsItAndZoomOutReturnsToThePair) {
  runtime::Window* window = open(5);
  ASSERT_NE(window, nullptr);
  command(*window, kFacing);
  command(*window, kNextPage);
  click(*window, kLeftRegion);
  // The helper command pumps events itself, but after a click on a region the test does it before
  // reading the pages.
  pump();
  EXPECT_EQ(shownPages(*window), (Shown{0, 0, 0, 2}));
  // Facing is off because of the zoom and not for want of pages, since five are there; it comes
  // back with the pair below.
  EXPECT_FALSE(enabled(*window, kFacing));
  command(*window, kZoom);
  EXPECT_EQ(shownPages(*window), (Shown{2, 3, 0, 0}));
  EXPECT_TRUE(enabled(*window, kFacing));
  click(*window, kRightRegion);
  pump();
  EXPECT_EQ(shownPages(*window), (Shown{0, 0, 0, 3}));
  command(*window, kCancel);
  ASSERT_TRUE(finished());
}

TEST_F(PreviewTest, JumpInFacingViewToPageTwoShowsPagesTwoAndThree) {
  runtime::Window* window = open(5);
  ASSERT_NE(window, nullptr);
  command(*window, kFacing);
  command(*window, kJump);
  runtime::Window* jump = waitForWindow(kJumpLabel, run);
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->text(0), QStringLiteral("Jump to a Report Page"));
  auto* spin = qobject_cast<QSpinBox*>(widgetOf(*jump, kJumpSpin));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->maximum(), 5);
  EXPECT_EQ(spin->value(), 1);
  EXPECT_FALSE(window->topWidget()->isEnabled()) << "the preview waits for the jump window";
  spin->setValue(2);
  click(*jump, kJumpOk);
  // The jump window must be gone before the preview is read, as its answer is taken over only when
  // it ends.
  ASSERT_TRUE(pumpUntil([&] { return openWindow(kJumpLabel) == nullptr; }));
  EXPECT_EQ(shownPages(*window), (Shown{2, 3, 0, 0}));
  EXPECT_EQ(window->statusText(4), QStringLiteral("Pages 2 and 3 of 5"));

  // Cancel leaves the page as it was.
  command(*window, kJump);
  jump = waitForWindow(kJumpLabel, run);
  ASSERT_NE(jump, nullptr);
  // With pages 2 and 3 shown the box starts at 3, the right page of the pair, although 2 was the
  // page asked for before.
  EXPECT_EQ(qobject_cast<QSpinBox*>(widgetOf(*jump, kJumpSpin))->value(), 3);
  // Page 5 would bring up pages 4 and 5, so an unchanged pair after Cancel shows that the entry
  // was dropped.
  qobject_cast<QSpinBox*>(widgetOf(*jump, kJumpSpin))->setValue(5);
  click(*jump, kJumpCancel);
  ASSERT_TRUE(pumpUntil([&] { return openWindow(kJumpLabel) == nullptr; }));
  EXPECT_EQ(shownPages(*window), (Shown{2, 3, 0, 0}));
  command(*window, kCancel);
  ASSERT_TRUE(finished());
}

TEST_F(PreviewTest, AHighlightedCommandShowsItsMessageInTheFirstZone) {
  runtime::Window* window = open(2);
  ASSERT_NE(window, nullptr);
  auto* bar = window->topWidget()->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  bar->setActiveAction(window->menuItem(kNextPage));
  pump();
  EXPECT_EQ(window->statusText(1), QStringLiteral("View the next page(s) of this report"));
  // Menu fields count from 1 and Qt's list of actions from 0, hence the minus one; it relies on
  // the bar holding the commands in field order.
  EXPECT_EQ(bar->actions().at(kNextPage - 1)->text(), QStringLiteral("&Next Page")) << "no mark of a command shows";
  command(*window, kCancel);
  ASSERT_TRUE(finished());
}

TEST_F(PreviewTest, ClosingByTheCloseControlCountsAsCancel) {
  runtime::Window* window = open(3);
  ASSERT_NE(window, nullptr);
  window->topWidget()->close();
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCancelled);
}

TEST_F(PreviewTest, PageKeysTurnThePages) {
  runtime::Window* window = open(3);
  ASSERT_NE(window, nullptr);
  // Qt matches shortcuts only in the active window, so it is activated before the keys are sent.
  window->topWidget()->activateWindow();
  QTest::keyClick(window->topWidget(), Qt::Key_PageDown);
  pump();
  EXPECT_EQ(shownPages(*window), (Shown{0, 0, 2, 0}));
  QTest::keyClick(window->topWidget(), Qt::Key_PageUp);
  pump();
  EXPECT_EQ(shownPages(*window), (Shown{0, 0, 1, 0}));
  command(*window, kCancel);
  ASSERT_TRUE(finished());
}

}  // namespace
