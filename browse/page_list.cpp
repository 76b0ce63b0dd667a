// The page list's rows, its record check and the two fills every other step
// is built from.
#include "browse/page_list.h"

#include <algorithm>

#include "runtime/list_events.h"

namespace browse {

namespace {

// Keeps a page of rows in step with a record source and the list control showing it. pageFill()
// reads records into the buffer, checks them and stores them as rows; rowToBuffer() takes a row
// the other way, so a highlighted record can be restored without a read. Callers set rowsWanted
// before a fill, which counts it down. The control is reachable between attach() and detach(),
// while window_ is set.
constexpr const char* kQuickScanOn = "QUICKSCAN=on";
constexpr const char* kQuickScanOff = "QUICKSCAN=off";

// Long fields become numbers; other types keep their raw bytes, padding included.
runtime::PictureValue readField(const data::Field& field) {
  if (field.type == zdb::kLong) return static_cast<const data::LongField&>(field).get();
  const auto bytes = field.bytes();
  return std::string(bytes.begin(), bytes.end());
}

// The kind of value decides the cast, so a cell must go back to the field it was read from.
void writeField(const data::Field& field, const runtime::PictureValue& value) {
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    static_cast<const data::LongField&>(field).set(*number);
  } else {
    static_cast<const data::StringField&>(field).set(std::get<std::string>(value));
  }
}

}  // namespace

// source_ reads the key from settings_, not from the moved-from parameter, so settings_ must be
// declared first. The locator text starts as blanks in the field's full length.
PageList::PageList(ListSettings settings, ReadingMode mode)
    : settings_(std::move(settings)),
      mode_(mode),
      source_(mode == ReadingMode::kKey ? keyModeSource(settings_.key) : viewModeSource(settings_.key)) {
  if (settings_.locatorField) locatorText_.assign(settings_.locatorField->length, ' ');
}

// Null while detached, so callers test the result.
runtime::ListControl* PageList::list() const {
  return window_ ? runtime::listControl(*window_, settings_.list) : nullptr;
}

void PageList::attach(runtime::Window& window) {
  window_ = &window;
  page_.clear();
  anchorPosition.clear();
  if (settings_.locator == Locator::kIncremental) setLocator({});
  if (runtime::ListControl* control = list()) control->bind(&page_);
}

void PageList::registerKeys() {
  if (runtime::ListControl* control = list())
    for (int key : settings_.registeredKeys) control->registerKey(key);
}

void PageList::detach() {
  // Unbinding comes before window_ is cleared, because list() needs it to find the control.
  if (runtime::ListControl* control = list()) control->bind(nullptr);
  page_.clear();
  if (mode_ == ReadingMode::kView) source_->close();
  window_ = nullptr;
}

// --- rows -----------------------------------------------------------------

void PageList::rowToBuffer(const runtime::ListRow& row) {
  const std::size_t n = std::min(row.cells.size(), settings_.rowFields.size());
  for (std::size_t i = 0; i < n; ++i) writeField(*settings_.rowFields[i], row.cells[i]);
}

runtime::ListRow PageList::bufferToRow() {
  runtime::ListRow row;
  for (const data::Field* field : settings_.rowFields) row.cells.push_back(readField(*field));
  // The position is stored with the cells so the source can later return to this very record.
  row.position = source_->position();
  return row;
}

bool PageList::getRow(std::size_t n) {
  const runtime::ListRow* row = page_.row(n);
  if (!row) return false;
  // A copy, so it stays valid when the page changes; a missing row leaves got_ untouched.
  got_ = *row;
  return true;
}

std::size_t PageList::highlight() const {
  runtime::ListControl* control = list();
  return control ? static_cast<std::size_t>(control->highlight()) : 0;
}

void PageList::setHighlight(std::size_t row) {
  if (runtime::ListControl* control = list()) control->setHighlight(static_cast<int>(row));
}

RowCheck PageList::rowCheck() {
  if (!settings_.rowCheck) return RowCheck::kKeep;
  return settings_.rowCheck();
}

void PageList::highlightedToBuffer() {
  if (page_.empty()) return;
  if (getRow(highlight())) rowToBuffer(got_);
}

// Goes back to the file for the record, where highlightedToBuffer() restores just the row's
// fields.
void PageList::fetchHighlighted() {
  if (page_.empty()) return;
  if (getRow(highlight())) source_->regetAt(got_.position);
}

void PageList::startAtRange() {
  if (settings_.setRangeStart) {
    // The key fields must hold the start of the range before the source is positioned by them.
    settings_.setRangeStart();
    source_->startAtValue();
  } else {
    source_->startAtBeginning();
  }
}

void PageList::postNewSelection() {
  // One selection event at a time: further calls post nothing while one is pending.
  if (selectionPending_ || !window_) return;
  selectionPending_ = true;
  window_->post(runtime::event::kNewSelection, settings_.list);
}

void PageList::showThumb() {
  runtime::ListControl* control = list();
  if (!settings_.keepsThumb || !control) return;
  control->setThumb(thumbPos);
  if (mode_ == ReadingMode::kKey) lastThumb = control->thumb();
}

void PageList::enable(int field, bool on) {
  if (!window_ || field == 0) return;
  if (on) window_->enable(field);
  else window_->disable(field);
}

// Two tests: the list names a form, and that procedure is present.
bool PageList::formAvailable() const { return settings_.form && *settings_.form; }

// A button whose form is missing would do nothing: it stays disabled until
// the form is there.
void PageList::showRecordButtons() {
  const bool form = formAvailable();
  enable(settings_.insertButton, form);
  enable(settings_.changeButton, form && !page_.empty());
  enable(settings_.deleteButton, form && !page_.empty());
}

void PageList::showEmpty() {
  // With no row to show, the buffer must not keep an earlier record.
  data::clearRecord(file());
  data::clearMemos(file());
  enable(settings_.list, false);
  for (int follower : settings_.followers) enable(follower, false);
  showRecordButtons();
}

void PageList::showFilled() {
  enable(settings_.list, true);
  for (int follower : settings_.followers) enable(follower, true);
  showRecordButtons();
}

// --- the fills --------------------------------------------------------------

bool PageList::read(Direction direction) {
  return direction == Direction::kDown ? source_->readForward() : source_->readBackward();
}

void PageList::stepPast(std::size_t n, Direction direction) {
  getRow(n);
  // Returns to the stored position of row n and reads once without adding a row, so the source is
  // placed for the fill that follows.
  source_->resetTo(got_.position);
  read(direction);
}

// Adds up to rowsWanted rows at one end of the page. With 5 visible rows, a full page and
// rowsWanted 1, a fill downwards drops row 1 and appends the new record, leaving 5 rows. At the
// end of the file rowsWanted keeps the number not found.
void PageList::pageFill(Direction direction) {
  const bool down = direction == Direction::kDown;
  const std::size_t visible = list() ? static_cast<std::size_t>(list()->visibleRows()) : 1;
  if (rowsWanted > 1) {
    source_->send(kQuickScanOn);
    quickScanOn_ = true;
  }
  while (rowsWanted != 0) {
    if (!read(direction)) break;
    const RowCheck check = rowCheck();
    // A skipped record does not count against rowsWanted.
    if (check == RowCheck::kSkip) continue;
    if (check == RowCheck::kOutOfRange) {
      // The refused record must not stay in the buffer.
      if (getRow(down ? page_.rowCount() : 1)) rowToBuffer(got_);
      break;
    }
    if (page_.rowCount() >= visible) page_.remove(down ? 1 : page_.rowCount());
    --rowsWanted;
    runtime::ListRow row = bufferToRow();
    if (down) page_.append(std::move(row));
    else page_.prepend(std::move(row));
  }
  // Both breaks lead here, so quick scan is switched off however the loop ended.
  if (quickScanOn_) {
    source_->send(kQuickScanOff);
    quickScanOn_ = false;
  }
}

}  // namespace browse
