// reloadPage: rebuilding a page in place, in each reading mode.
#include "browse/page_list.h"

#include "runtime/desktop.h"

namespace browse {

void PageList::reloadPage() {
  if (mode_ == ReadingMode::kView) reloadView();
  else reloadKey();
}

// Around the reader's current record, or around the highlighted row.
void PageList::reloadView() {
  runtime::showWaitCursor();
  const std::string current = source_->position();
  if (isBlankPosition(current) && !page_.empty()) {
    getRow(std::min(highlight(), page_.rowCount()));
    anchorPosition = got_.position;
    getRow(1);
    source_->resetTo(got_.position);
  } else if (isBlankPosition(current)) {
    anchorPosition.clear();
    source_->startAtBeginning();
  } else {
    anchorPosition = current;
    source_->resetTo(current);
  }

  const std::size_t visible = list() ? static_cast<std::size_t>(list()->visibleRows()) : 1;
  page_.clear();
  rowsWanted = static_cast<std::int32_t>(visible);
  pageFillDown();
  if (!isBlankPosition(anchorPosition) && rowsWanted != 0) {
    if (!page_.empty()) {
      stepPast(1, Direction::kUp);
    } else {
      // Nothing is left from the anchor on: show the last page of the order.
      source_->startAtBeginning();
    }
    pageFillUp();
  }

  if (page_.empty()) {
    showEmpty();
    runtime::restoreCursor();
    return;
  }
  enable(settings_.list, true);
  highlightAnchorOrLast();
  rowToBuffer(got_);
  showFilled();
  runtime::restoreCursor();
}

// From the page's present first row; an empty page starts at its range.
void PageList::reloadKey() {
  runtime::showWaitCursor();
  if (page_.empty()) {
    topMode_ = true;
    startAtRange();
  } else {
    topMode_ = false;
    getRow(1);
    source_->resetTo(got_.position);
  }

  page_.clear();
  rowsWanted = list() ? list()->visibleRows() : 1;
  thumbPos = 50;
  pageFillDown();
  if (!topMode_ && rowsWanted != 0) {
    stepPast(1, Direction::kUp);
    thumbPos = 100;
    pageFillUp();
  }
  if (rowsWanted != 0) thumbPos = 0;

  if (page_.empty()) {
    showEmpty();
  } else {
    if (!getRow(highlight())) getRow(page_.rowCount());
    rowToBuffer(got_);
    showFilled();
  }
  runtime::restoreCursor();
}

// The row whose position is the anchor's (the last row when no anchor, or
// past the rows when the anchor is no longer on the page), leaving it as the
// row last got.
void PageList::highlightAnchorOrLast() {
  if (isBlankPosition(anchorPosition)) {
    getRow(page_.rowCount());
    setHighlight(page_.rowCount());
    return;
  }
  std::size_t n = 1;
  while (getRow(n) && !samePosition(got_.position, anchorPosition)) ++n;
  setHighlight(n);
}

}  // namespace browse
