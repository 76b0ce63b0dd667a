// The window BUGS$BROWSEWINDOW: the list of reports and the five buttons
// below it, in dialog units.
#include "browse/bugs.h"

namespace bugs {

namespace {

using runtime::ControlKind;

// Describes the bug-report window as a constant that is built on first use and then shared. The
// field numbers link its controls to the list settings and the Select and Close actions.
runtime::WindowDefinition build() {
  runtime::WindowDefinition window;
  window.label = "BUGS$BROWSEWINDOW";
  window.title = QStringLiteral("Browse Records");
  window.width = 247;
  window.height = 140;
  window.kind = runtime::WindowKind::kMdiChild;
  // The list comes first and there is no entry, so it takes the first focus. Insert, Change and
  // Delete stand 45 units apart (5, 50, 95), leaving gaps of 5 between buttons 40 wide. Select
  // starts hidden; a call for selection shows it and makes it the default.
  window.controls = {
      {.kind = ControlKind::kList, .field = kList,
       .text = "80L|M~Last Name~@S20@80L|M~Authorazation NO~@S20@80L|M~BUG~@S20@", .x = 5, .y = 5, .width = 235,
       .height = 100, .status = QStringLiteral("Browsing Records")},
      {.kind = ControlKind::kButton, .field = kInsert, .text = "&Insert", .x = 5, .y = 110, .width = 40, .height = 12,
       .key = QKeySequence(Qt::Key_Insert)},
      {.kind = ControlKind::kButton, .field = kChange, .text = "&Change", .x = 50, .y = 110, .width = 40, .height = 12,
       .key = QKeySequence(Qt::CTRL | Qt::Key_Return)},
      {.kind = ControlKind::kButton, .field = kDelete, .text = "&Delete", .x = 95, .y = 110, .width = 40, .height = 12,
       .key = QKeySequence(Qt::Key_Delete)},
      {.kind = ControlKind::kButton, .field = kSelect, .text = "&Select", .x = 145, .y = 110, .width = 40, .height = 12,
       .flags = runtime::kHidden, .key = QKeySequence(Qt::Key_Return)},
      {.kind = ControlKind::kButton, .field = kClose, .text = "Close", .x = 200, .y = 110, .width = 40, .height = 12},
  };
  return window;
}

}  // namespace

const runtime::WindowDefinition& windowDefinition() {
  static const runtime::WindowDefinition definition = build();
  return definition;
}

}  // namespace bugs
