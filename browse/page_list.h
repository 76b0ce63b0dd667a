// One page-loaded list of a browse: the page buffer bound to its list
// control, the list's state, and the paging engine that keeps exactly one
// screenful of rows read from the file in the order of its key. Scrolling past
// an edge reads further records and drops rows at the other edge; jumps (top,
// bottom, locate) rebuild the page from a new starting point.
//
// The steps carry the names the browses know them by (pageFillDown,
// reloadPage, seekRow, ...); per-list differences come from ListSettings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "browse/list_settings.h"
#include "browse/record_source.h"
#include "runtime/list_control.h"
#include "runtime/page_buffer.h"
#include "runtime/window.h"

namespace browse {

class PageList {
 public:
  PageList(ListSettings settings, ReadingMode mode);
  PageList(const PageList&) = delete;
  PageList& operator=(const PageList&) = delete;

  const ListSettings& settings() const { return settings_; }
  ReadingMode mode() const { return mode_; }
  data::DataFile& file() const { return *settings_.key.file; }
  runtime::PageBuffer& page() { return page_; }
  runtime::ListControl* list() const;

  // The window opened: bind the list and register its keys.
  void attach(runtime::Window& window);
  void registerKeys();
  // The window closes: empty the page, close the view-mode reader.
  void detach();

  // --- rows ---------------------------------------------------------------
  void rowToBuffer(const runtime::ListRow& row);
  runtime::ListRow bufferToRow();
  // Gets row n (remembered as the row last got); false beyond the rows.
  bool getRow(std::size_t n);
  std::size_t highlight() const;
  void setHighlight(std::size_t row);
  RowCheck rowCheck();
  // The highlighted row into the record buffer, if the page has rows.
  void highlightedToBuffer();
  // Re-reads the highlighted record from the file into the record buffer.
  void fetchHighlighted();

  // --- the paging engine -------------------------------------------------
  void pageFillDown() { pageFill(Direction::kDown); }
  void pageFillUp() { pageFill(Direction::kUp); }
  void postNewSelection();
  void selectionHandled() { selectionPending_ = false; }

  void scrollUp();
  void scrollDown();
  void pageUp();
  void pageDown();
  void toTop();
  void toBottom();
  void thumbDragged();
  // After every scroll a list with an incremental locator starts it afresh.
  void scrolled();

  void reloadPage();
  // Locate in view mode: the record buffer's key value, or the reader's current record.
  void locate();
  // Locate in key mode.
  void seekRow();
  // A key notification that is no command key.
  void locatorKey(int keyCode, const QString& character);
  // The key field shows what has been typed (the names entry).
  const std::string& locatorText() const { return locatorText_; }
  void setLocator(const std::string& text);

  // The start of the list's range (the beginning of the order, or where a
  // dependent list's person starts).
  void startAtRange();
  void forgetCurrent() { source_->forgetCurrent(); }
  RecordSource& source() { return *source_; }
  std::string position() { return source_->position(); }

  // Sets the thumb to thumbPos and, in key mode, reads it back into lastThumb.
  void showThumb();

  // The list's update form has joined the program (its slot is filled).
  bool formAvailable() const;
  // Insert follows the form; Change and Delete follow the form and the rows.
  void showRecordButtons();

  // --- state (one set per list) -------------------------------------------
  std::int32_t rowsWanted = 0;
  int thumbPos = 0;
  std::int32_t lastThumb = 0;
  std::string anchorPosition;

 private:
  enum class Direction { kDown, kUp };
  void pageFill(Direction direction);
  bool read(Direction direction);
  // Reset to the position of row n and read once toward `direction` (the
  // record read is that row's own and is discarded).
  void stepPast(std::size_t n, Direction direction);
  void reloadView();
  void reloadKey();
  // An empty page: the list and its Change and Delete buttons disabled, the
  // record buffer (and memos) cleared.
  void showEmpty();
  void showFilled();
  void highlightAnchorOrLast();
  void enable(int field, bool on);
  void setLocatorField();

  ListSettings settings_;
  ReadingMode mode_;
  std::unique_ptr<RecordSource> source_;
  runtime::PageBuffer page_;
  runtime::Window* window_ = nullptr;
  runtime::ListRow got_;

  bool selectionPending_ = false;
  bool quickScanOn_ = false;
  bool topMode_ = false;
  std::string locatorText_;
  std::uint8_t locatorLength_ = 0;
};

}  // namespace browse
