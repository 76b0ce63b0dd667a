// The page list's reactions to the scroll events of its list: one row, one
// page, to the top, to the bottom, and the three-state thumb.
#include "browse/page_list.h"

#include <algorithm>

#include "runtime/desktop.h"
#include "runtime/list_events.h"

namespace browse {

namespace {
std::size_t visibleRowsOf(runtime::ListControl* list) {
  return list ? static_cast<std::size_t>(list->visibleRows()) : 1;
}
}  // namespace

void PageList::scrollUp() {
  if (page_.empty()) return;
  const std::size_t highlighted = highlight();
  if (highlighted > 1) {
    setHighlight(highlighted - 1);
    postNewSelection();
    return;
  }
  stepPast(1, Direction::kUp);
  rowsWanted = 1;
  pageFillUp();
  thumbPos = rowsWanted == 1 ? 0 : 50;  // the start of the order was reached
  postNewSelection();
}

void PageList::scrollDown() {
  if (page_.empty()) return;
  const std::size_t highlighted = highlight();
  if (highlighted < page_.rowCount()) {
    setHighlight(highlighted + 1);
    postNewSelection();
    return;
  }
  stepPast(page_.rowCount(), Direction::kDown);
  rowsWanted = 1;
  pageFillDown();
  thumbPos = rowsWanted == 1 ? 100 : 50;
  postNewSelection();
}

void PageList::pageUp() {
  if (page_.empty()) return;
  const std::size_t highlighted = highlight();
  stepPast(1, Direction::kUp);
  rowsWanted = static_cast<std::int32_t>(visibleRowsOf(list()));
  pageFillUp();
  if (rowsWanted == 0) {
    thumbPos = 50;
  } else {
    const std::int64_t moved = static_cast<std::int64_t>(highlighted) - rowsWanted;
    setHighlight(static_cast<std::size_t>(std::max<std::int64_t>(1, moved)));
    thumbPos = 0;
  }
  postNewSelection();
}

void PageList::pageDown() {
  if (page_.empty()) return;
  const std::size_t highlighted = highlight();
  stepPast(page_.rowCount(), Direction::kDown);
  rowsWanted = static_cast<std::int32_t>(visibleRowsOf(list()));
  pageFillDown();
  if (rowsWanted == 0) {
    thumbPos = 50;
  } else {
    setHighlight(std::min(highlighted + static_cast<std::size_t>(rowsWanted), page_.rowCount()));
    thumbPos = 100;
  }
  postNewSelection();
}

void PageList::toTop() {
  if (page_.empty()) return;
  page_.clear();
  if (mode_ == ReadingMode::kView) source_->forgetCurrent();
  reloadPage();
  setHighlight(1);
  thumbPos = 0;
  postNewSelection();
}

void PageList::toBottom() {
  if (page_.empty()) return;
  runtime::showWaitCursor();
  page_.clear();
  // From the start a backward read gives the last record; a dependent list
  // starts at its person's key value, whose backward read gives the person's last.
  startAtRange();
  const std::size_t visible = visibleRowsOf(list());
  rowsWanted = static_cast<std::int32_t>(visible);
  pageFillUp();
  setHighlight(page_.rowCount());
  thumbPos = page_.rowCount() != visible ? 0 : 100;  // the whole order fits on one page
  runtime::restoreCursor();
  postNewSelection();
}

// The thumb only tells start, middle and end: a drag between the ends does
// nothing.
void PageList::thumbDragged() {
  runtime::ListControl* control = list();
  if (!settings_.keepsThumb || !control || !window_) return;
  const int position = control->thumb();
  if (mode_ == ReadingMode::kKey) {
    if (position == lastThumb) return;
    lastThumb = position;
  }
  if (position <= 1) window_->post(runtime::event::kScrollTop, settings_.list);
  else if (position == 100) window_->post(runtime::event::kScrollBottom, settings_.list);
}

void PageList::scrolled() {
  if (settings_.locator != Locator::kIncremental) return;
  setLocator({});
  setLocatorField();
}

}  // namespace browse
