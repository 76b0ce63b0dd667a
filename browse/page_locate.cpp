// Positioning a page on a record: the view-mode locate, the key-mode
// seekRow, and the locators typed into a list.
#include "browse/page_list.h"

#include <algorithm>
#include <optional>

#include "runtime/control.h"
#include "runtime/desktop.h"
#include "runtime/list_events.h"
#include "runtime/stored_text.h"

namespace browse {

void PageList::locate() {
  const std::string current = source_->position();
  if (isBlankPosition(current)) {
    source_->startAtValue();
  } else {
    anchorPosition = current;
    source_->resetTo(current);
  }
  runtime::showWaitCursor();
  rowsWanted = 1;
  std::optional<runtime::ListRow> lastRow;
  if (getRow(page_.rowCount())) lastRow = got_;
  page_.remove(page_.rowCount());
  pageFillDown();
  // Nothing found, or the record found anchors the page already: rebuild
  // the page where it is and keep its highlight. The last row comes back
  // first, so that a highlight on it stays on its record.
  const bool nothingFound = rowsWanted != 0;
  if (nothingFound && lastRow) page_.append(*lastRow);
  if (nothingFound || samePosition(source_->position(), anchorPosition)) source_->forgetCurrent();
  reloadPage();
  runtime::restoreCursor();
}

void PageList::seekRow() {
  runtime::showWaitCursor();
  page_.clear();
  const std::string current = source_->position();
  if (isBlankPosition(current)) source_->startAtValue();
  else source_->resetTo(current);

  anchorPosition.clear();
  while (source_->readForward()) {
    const RowCheck check = rowCheck();
    if (check == RowCheck::kSkip) continue;
    if (check == RowCheck::kOutOfRange) break;
    anchorPosition = source_->position();
    source_->resetTo(anchorPosition);  // read again as the first row
    break;
  }

  rowsWanted = list() ? list()->visibleRows() : 1;
  thumbPos = 50;
  pageFillDown();
  if (rowsWanted != 0) {
    thumbPos = 100;
    if (page_.empty()) startAtRange();
    else stepPast(1, Direction::kUp);
    pageFillUp();
    if (rowsWanted != 0) thumbPos = 0;
  }

  if (page_.empty()) {
    showEmpty();
    runtime::restoreCursor();
    return;
  }
  enable(settings_.list, true);
  for (int follower : settings_.followers) enable(follower, true);
  // A blank anchor: the value lay beyond the last record, the page shows the
  // end of the order.
  highlightAnchorOrLast();
  rowToBuffer(got_);
  showFilled();
  runtime::restoreCursor();
}

void PageList::setLocator(const std::string& text) {
  const std::size_t length = settings_.locatorField ? settings_.locatorField->length : text.size();
  locatorText_ = text.substr(0, length);
  locatorText_.resize(length, ' ');
  const std::size_t used = runtime::withoutTrailingBlanks(locatorText_).size();
  locatorLength_ = static_cast<std::uint8_t>(std::min<std::size_t>(used, 255));
}

void PageList::setLocatorField() {
  if (settings_.locatorField) settings_.locatorField->set(locatorText_);
}

void PageList::locatorKey(int keyCode, const QString& character) {
  const std::string typed = runtime::toAnsi(character.left(1));
  const unsigned char first = typed.empty() ? 0 : static_cast<unsigned char>(typed[0]);
  const bool hasCharacter = first > ' ' && first != 0x7F;  // no blank, no control character

  if (settings_.locator == Locator::kSingleCharacter) {
    if (!hasCharacter || !settings_.locatorField) return;
    settings_.locatorField->set(typed);
    source_->forgetCurrent();
    locate();
    return;
  }
  if (settings_.locator != Locator::kIncremental) return;

  // The text keeps the key field's length: what is typed beyond it is
  // dropped while the length still counts it.
  auto keepFirst = [this](std::size_t n, const std::string& added) {
    std::string text = locatorText_.substr(0, std::min<std::size_t>(n, locatorText_.size())) + added;
    text.resize(locatorText_.size(), ' ');
    locatorText_ = text;
  };
  if (keyCode == runtime::key::kBackspace) {
    if (locatorLength_ == 0) return;
    --locatorLength_;
    keepFirst(locatorLength_, {});
  } else if (keyCode == runtime::key::kSpace) {
    if (locatorLength_ == 0) return;  // a search cannot begin with a blank
    ++locatorLength_;
    keepFirst(locatorLength_, {});
  } else if (keyCode == runtime::key::kShift7) {
    keepFirst(locatorLength_, "&");
    if (locatorLength_ < 255) ++locatorLength_;
  } else if (hasCharacter) {
    keepFirst(locatorLength_, typed.substr(0, 1));
    if (locatorLength_ < 255) ++locatorLength_;
  } else {
    return;
  }
  setLocatorField();
  source_->forgetCurrent();
  seekRow();
  postNewSelection();
}

}  // namespace browse
