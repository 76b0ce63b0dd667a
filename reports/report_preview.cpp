/*
 * Shows the finished pages of a report on screen and reports through CallResponse whether the user
 * wants them printed. Preview::run waits for events and passes accepted controls to command, which
 * changes the current page or the view mode and then lets showPages bring the window into line.
 * Single, facing and zoomed views share one current page; in the facing view it is the right-hand
 * one, with leftPage_ just before it. Zooming remembers which of the other two views to return to.
 */
#include "reports/report_preview.h"

#include <algorithm>
#include <memory>

#include "runtime/call_state.h"
#include "runtime/events.h"
#include "runtime/window.h"

namespace {

namespace event = runtime::event;
using namespace reports::preview;

enum ViewMode : int { kSingleView = 0, kZoomView = 1, kFacingView = 2 };

QString number(int n) { return QString::number(n); }

// One call of the preview, from opening its window to the user's choice.
class Preview {
 public:
  // The queue must outlive the preview and keep its size, as the count is read only once. At least
  // one page is needed, since jump() clamps to the range 1 to pageCount_; the report engine checks
  // this before calling.
  explicit Preview(const runtime::PageQueue& pages) : pages_(pages), pageCount_(pages.count()) {}

  QCoro::Task<void> run() {
    // Only the Print button changes this, so closing the window any other way prints nothing.
    CallResponse = call::kCancelled;
    window_ = std::make_unique<runtime::Window>(previewWindowDefinition());
    window_->open();
    if (pageCount_ == 1) window_->disable(kFacing);
    showPages();
    for (;;) {
      const bool open = co_await window_->accept();
      if (!open) break;
      if (window_->eventCode() == event::kAccepted) co_await command(window_->field());
    }
    window_->close();
  }

 private:
  QCoro::Task<void> command(int field) {
    switch (field) {
      case kSingleRegion:
      case kRightRegion:
        // A click on a page is passed on as a press of the zoom button, so both take the same
        // path.
        window_->post(event::kAccepted, kZoom);
        break;
      case kLeftRegion:
        // Zooming shows the current page, which in the facing view is the right one; a click on
        // the left page must switch to it first.
        currentPage_ = leftPage_;
        window_->post(event::kAccepted, kZoom);
        break;
      case kCancel:
        window_->post(event::kCloseWindow);
        break;
      case kPrint:
        CallResponse = call::kCompleted;
        window_->post(event::kCloseWindow);
        break;
      case kPreviousPage:
        // Steps of two keep the facing view's current page odd. showPages disables this button on
        // page 1, so the number does not fall below 1.
        currentPage_ -= viewMode_ == kFacingView ? 2 : 1;
        showPages();
        break;
      case kNextPage:
        currentPage_ += viewMode_ == kFacingView ? 2 : 1;
        showPages();
        break;
      case kZoom:
        if (viewMode_ == kZoomView) zoomOut();
        else zoomIn();
        showPages();
        break;
      case kFacing:
        if (viewMode_ == kFacingView) toSinglePages();
        else if (viewMode_ == kSingleView) toFacingPages();
        showPages();
        break;
      case kJump:
        co_await jump();
        showPages();
        break;
      default:
        break;
    }
  }

  void zoomOut() {
    if (pageCount_ != 1) window_->enable(kFacing);
    window_->setText(kZoom, QStringLiteral("&Zoom In!"));
    window_->setStatusMessage(kZoom, QStringLiteral("Zoom in on a page of this report"));
    // If the left page was zoomed, the current page is even here; showPages pairs it up again.
    viewMode_ = facingWanted_ ? kFacingView : kSingleView;
  }

  void zoomIn() {
    window_->disable(kFacing);
    // A last even page alone on the left leaves the current page beyond the
    // last one: the page zoomed is the one shown.
    if (currentPage_ > pageCount_) currentPage_ = leftPage_;
    viewMode_ = kZoomView;
    window_->setText(kZoom, QStringLiteral("&Zoom Out!"));
    window_->setStatusMessage(kZoom, facingWanted_ ? QStringLiteral("Zoom out to facing page mode")
                                    : QStringLiteral("Zoom out to full page mode"));
  }

  void toSinglePages() {
    // With 4 pages, the last facing view has page 4 on the left and a current page of 5, which
    // must become 4 again.
    if (currentPage_ > pageCount_) currentPage_ = leftPage_;
    viewMode_ = kSingleView;
    facingWanted_ = false;
    window_->setText(kFacing, QStringLiteral("&Facing Pages!"));
    window_->setStatusMessage(kFacing, QStringLiteral("View the report two pages at a time"));
  }

  void toFacingPages() {
    // Even pages stand on the left, so from page 4 the current page becomes 5 and page 4 stays in
    // view.
    if (currentPage_ % 2 == 0) ++currentPage_;
    facingWanted_ = true;
    viewMode_ = kFacingView;
    window_->setText(kFacing, QStringLiteral("&Single Pages!"));
    window_->setStatusMessage(kFacing, QStringLiteral("View the report one page at a time"));
  }

  QCoro::Task<void> jump() {
    // The dialog edits this local copy, so cancelling leaves the current page alone.
    std::int32_t jumpPage = currentPage_ > pageCount_ ? leftPage_ : currentPage_;
    runtime::Window jumpWindow(jumpWindowDefinition(&jumpPage));
    jumpWindow.open();
    jumpWindow.setRange(kJumpSpin, 1, pageCount_);
    jumpWindow.display(kJumpSpin);
    for (;;) {
      const bool open = co_await jumpWindow.accept();
      if (!open) break;
      if (jumpWindow.eventCode() == event::kAccepted && jumpWindow.field() == kJumpOk) {
        // OK does not take the number yet; that happens when the completed event arrives.
        jumpWindow.acceptAll();
      } else if (jumpWindow.eventCode() == event::kCompleted) {
        currentPage_ = std::clamp<std::int32_t>(jumpPage, 1, pageCount_);
        jumpWindow.post(event::kCloseWindow);
      } else if (jumpWindow.eventCode() == event::kAccepted && jumpWindow.field() == kJumpCancel) {
        jumpWindow.post(event::kCloseWindow);
      }
    }
    jumpWindow.close();
  }

  // Must run after every change of page or mode: it recomputes leftPage_, the visible controls,
  // the status texts and the page buttons.
  void showPages() {
    leftPage_ = currentPage_ - 1;
    switch (viewMode_) {
      case kSingleView:
        showSet(kLeftBox, false);
        showSet(kRightBox, false);
        showZoom(false);
        showSet(kSingleBox, true, currentPage_);
        setZones(QString(), QStringLiteral("Single Page"), pageOf(currentPage_));
        break;
      case kFacingView: {
        // A jump or a return from zoom can bring an even page: 4 becomes the pair 4 and 5.
        if (currentPage_ % 2 == 0) {
          ++currentPage_;
          ++leftPage_;
        }
        showZoom(false);
        showSet(kSingleBox, false);
        // Page 1 stands alone on the right (left is 0), and an even last page stands alone on the
        // left.
        const bool left = leftPage_ != 0;
        const bool right = leftPage_ != pageCount_;
        showSet(kLeftBox, left, leftPage_);
        showSet(kRightBox, right, currentPage_);
        const QString zone4 = left && right ? QStringLiteral("Pages ") + number(leftPage_) + QStringLiteral(" and ") +
                                                  number(currentPage_) + QStringLiteral(" of ") + number(pageCount_)
                              : left ? pageOf(leftPage_)
                                     : pageOf(currentPage_);
        setZones(QString(), QStringLiteral("Facing Pages"), zone4);
        break;
      }
      case kZoomView:
        showSet(kLeftBox, false);
        showSet(kRightBox, false);
        showSet(kSingleBox, false);
        showZoom(false);
        window_->setText(kZoomPicture, pageName(currentPage_));
        showZoom(true);
        setZones(QStringLiteral("ZOOM"), QStringLiteral("Single Page"), pageOf(currentPage_));
        break;
    }
    if (currentPage_ == 1) window_->disable(kPreviousPage);
    else window_->enable(kPreviousPage);
    // Also holds when the current page is one past the end, as with 5 of 4 in the facing view.
    if (currentPage_ < pageCount_) window_->enable(kNextPage);
    else window_->disable(kNextPage);
  }

  QString pageOf(int page) const {
    return QStringLiteral("Page ") + number(page) + QStringLiteral(" of ") + number(pageCount_);
  }

  // Page numbers outside the report give an empty name instead of reaching into the queue.
  QString pageName(int page) const {
    return page >= 1 && page <= pageCount_ ? QString::fromStdString(pages_.entry(page)) : QString();
  }

  // A set is its frame, picture and region, numbered from the frame.
  void showSet(int box, bool shown, int page = 0) {
    // Set before the early return below, so that turning a page within the same view still changes
    // the picture.
    if (shown) window_->setText(box + 1, pageName(page));
    bool& state = box == kLeftBox ? leftShown_ : box == kRightBox ? rightShown_ : singleShown_;
    if (state == shown) return;
    state = shown;
    for (int field = box; field <= box + 2; ++field) {
      if (shown) window_->show(field);
      else window_->hide(field);
    }
  }

  void showZoom(bool shown) {
    if (zoomShown_ == shown) return;
    zoomShown_ = shown;
    if (shown) window_->show(kZoomPicture);
    else window_->hide(kZoomPicture);
  }

  void setZones(const QString& zone2, const QString& zone3, const QString& zone4) {
    window_->setStatusText(2, zone2);
    window_->setStatusText(3, zone3);
    window_->setStatusText(4, zone4);
  }

  const runtime::PageQueue& pages_;
  const int pageCount_;
  std::unique_ptr<runtime::Window> window_;
  // Can be pageCount_ + 1 in the facing view, when an even last page stands alone.
  int currentPage_ = 1;
  int leftPage_ = 0;
  ViewMode viewMode_ = kSingleView;
  bool facingWanted_ = false;
  // These must match what the window definition shows at opening, because showSet and showZoom
  // skip a control already recorded in the wanted state.
  bool leftShown_ = false, rightShown_ = false, singleShown_ = false, zoomShown_ = false;
};

}  // namespace

// Holds the queue by reference across its waits, so the caller must keep it alive until the task
// has finished.
QCoro::Task<void> REPORTPREVIEW(const runtime::PageQueue& pages) {
  Preview preview(pages);
  co_await preview.run();
}
