// Opening and closing a browse window, the window refresh, and routing the
// events of its loop: the event kind first, then the control.
#include "browse/browse_window.h"

#include "runtime/call_state.h"
#include "runtime/events.h"
#include "runtime/list_events.h"

namespace browse {

namespace {
// Runs a browse from the incoming request to the stored response. run() opens files and window,
// attaches the lists and passes events to handleEvent(), which refreshes on opening and focus and
// otherwise routes by control. Lists and refresh share the record buffers: a row is copied back
// into its buffer before it is checked or shown. Setting refreshAll to 1 makes the next
// syncWindow() read again; a completed refresh resets it.
constexpr const char* kQuickScanOn = "QUICKSCAN=on";
constexpr const char* kQuickScanOff = "QUICKSCAN=off";
}  // namespace

// The loop reads settings_ because the parameter has been moved from. Lists are held by pointer,
// so their addresses stay fixed while the vector grows.
BrowseWindow::BrowseWindow(BrowseSettings settings) : settings_(std::move(settings)) {
  for (const ListSettings& list : settings_.lists)
    lists_.push_back(std::make_unique<PageList>(list, settings_.mode));
}

QCoro::Task<void> BrowseWindow::run() {
  // The request is taken over and cleared before the first co_await, so a procedure called later
  // does not find it still set. The response starts as cancelled.
  localRequest = entryRequest = CallRequest;
  localResponse = call::kCancelled;
  refreshAll = 0;
  CallRequest = 0;
  CallResponse = 0;

  if (co_await files_.enter(settings_.files)) {
    // The Select button is adjusted in a copy, before the window is built from it.
    runtime::WindowDefinition definition = settings_.window;
    adjustSelectButton(definition);
    window_ = std::make_unique<runtime::Window>(std::move(definition));
    window_->open();
    windowOpened_ = true;
    for (auto& list : lists_) list->attach(*window_);
    if (settings_.mode == ReadingMode::kView && localRequest != call::kSelect) {
      data::clearRecord(lists_.front()->file());  // the list starts at the beginning of the order
    }
    for (auto& list : lists_) list->registerKeys();

    while (co_await window_->accept()) co_await handleEvent();
  }

  files_.release();  // the files go before the window
  // Detaching needs the window, since it unbinds each list control from its page.
  for (auto& list : lists_) list->detach();
  if (windowOpened_) window_->close();
  CallResponse = localResponse != 0 ? localResponse : call::kCancelled;
}

// Called for selection, the Select button shows and is the default button;
// otherwise it stays hidden and disabled (which leaves its key, Enter, to the
// other controls).
void BrowseWindow::adjustSelectButton(runtime::WindowDefinition& definition) const {
  for (runtime::ControlDefinition& control : definition.controls) {
    if (settings_.selectButton == 0 || control.field != settings_.selectButton) continue;
    if (localRequest == call::kSelect) {
      control.flags &= ~(runtime::kHidden | runtime::kDisabled);
      control.flags |= runtime::kDefaultButton;
    } else {
      control.flags |= runtime::kHidden | runtime::kDisabled;
      control.flags &= ~runtime::kDefaultButton;
    }
  }
}

// A display-only entry takes no input: the focus goes past it.
void BrowseWindow::focusFirstControl() {
  // In the names browse this picks the name entry; in BROWSE_TM the date entry is read-only, so
  // the list is picked.
  for (const runtime::ControlDefinition& control : window_->definition().controls) {
    const bool inputEntry = control.kind == runtime::ControlKind::kEntry && !(control.flags & runtime::kReadOnly);
    if (inputEntry || control.kind == runtime::ControlKind::kList) {
      window_->select(control.field);
      return;
    }
  }
}

void BrowseWindow::syncWindow() {
  // Leaving here keeps refreshAll as it is for a later refresh.
  if (window_->acceptingAll()) return;
  if (settings_.mode == ReadingMode::kView) {
    PageList& list = *lists_.front();
    if (firstRefresh_ || refreshAll == 1) {
      // The old highlighted row is in the buffer when locate() runs; the second copy below brings
      // in the row highlighted afterwards.
      list.forgetCurrent();
      list.highlightedToBuffer();
      list.locate();
      list.source().send(kQuickScanOn);
      list.source().send(kQuickScanOff);
      list.highlightedToBuffer();
    }
  } else {
    // A page is kept while its highlighted row still passes the check. When the names highlight
    // moves to another last name, the old appointment row gives kOutOfRange, so that page is
    // cleared and read again. An empty page has no row to check and is read at each refresh.
    for (auto& list : lists_) {
      bool rebuild = refreshAll == 1 || list->page().empty();
      if (!rebuild) {
        list->highlightedToBuffer();
        if (list->rowCheck() != RowCheck::kKeep) {
          list->page().clear();
          rebuild = true;
        }
      }
      if (rebuild) {
        list->source().send(kQuickScanOn);
        list->source().send(kQuickScanOff);
        list->reloadPage();
      }
    }
  }
  firstRefresh_ = false;
  for (auto& list : lists_) list->showRecordButtons();
  lists_.front()->showThumb();
  // This must follow the record checks: the names browse overwrites the last name they compare
  // with.
  if (settings_.afterRefresh) settings_.afterRefresh(*this);
  window_->display();
  refreshAll = 0;
}

PageList* BrowseWindow::listOf(int field) {
  for (auto& list : lists_)
    if (list->settings().list == field) return list.get();
  return nullptr;
}

QCoro::Task<void> BrowseWindow::handleEvent() {
  const int code = window_->eventCode();
  const int field = window_->field();
  if (code == runtime::event::kOpenWindow) {
    syncWindow();
    focusFirstControl();
    co_return;
  }
  // Records may have changed while another window had the focus, so the pages are read again.
  if (code == runtime::event::kGainFocus) {
    refreshAll = 1;
    syncWindow();
    co_return;
  }
  if (field == 0) co_return;
  if (PageList* list = listOf(field)) {
    // The hook comes before the list moves, because its reads and checks depend on the buffer the
    // hook restores.
    if (settings_.beforeListEvent) settings_.beforeListEvent(*this, *list);
    if (code == runtime::event::kListKey) co_await handleListKey(*list);
    else handleListEvent(*list, code);
    co_return;
  }
  if (code == runtime::event::kAccepted) co_await handleButton(field);
}

void BrowseWindow::handleListEvent(PageList& list, int code) {
  switch (code) {
    case runtime::event::kNewSelection:
      // Marked as handled before the empty test, so that an empty page does not leave the
      // selection pending.
      list.selectionHandled();
      if (list.page().empty()) return;
      list.highlightedToBuffer();
      syncWindow();
      return;
    case runtime::event::kScrollUp: list.scrollUp(); break;
    case runtime::event::kScrollDown: list.scrollDown(); break;
    case runtime::event::kPageUp: list.pageUp(); break;
    case runtime::event::kPageDown: list.pageDown(); break;
    case runtime::event::kScrollTop: list.toTop(); break;
    case runtime::event::kScrollBottom: list.toBottom(); break;
    case runtime::event::kScrollDrag:
      list.thumbDragged();
      return;
    default:
      return;
  }
  // Reached by the six scroll and page moves; selection, thumb drags and unknown codes have
  // returned above.
  list.scrolled();
}

void BrowseWindow::postAccepted(int button) {
  if (button != 0) window_->post(runtime::event::kAccepted, button);
}

}  // namespace browse
