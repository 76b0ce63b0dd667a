// The window SDAY_BROWSE$BROWSEWINDOW: the name of the highlighted day above
// the list, and the five buttons in three rows below, in dialog units.
#include "browse/sday_browse.h"

#include "data/field_binding.h"
#include "data/specials_days.h"

namespace sday_browse {

namespace {

using runtime::ControlKind;

// Needs Specials_Days already constructed: the kDayEntry binding takes the address of SPE:S_DAY
// inside that file's record buffer, and a buffer reallocated later would leave the control on
// stale bytes.
runtime::WindowDefinition build() {
  runtime::WindowDefinition window;
  window.label = "SDAY_BROWSE$BROWSEWINDOW";
  window.title = QStringLiteral("Browse Records");
  window.width = 96;
  // The bottom button row ends at 137 + 12 = 149, one unit inside this height, so a further row
  // needs a taller window.
  window.height = 150;
  window.kind = runtime::WindowKind::kDialog;
  // Change takes Ctrl+Return because plain Return belongs to Select, which carries kHidden from
  // the start. The field numbers come from the Field enum and must stay distinct.
  window.controls = {
      {.kind = ControlKind::kPrompt, .field = kDayPrompt, .text = "&Special Day", .x = 17, .y = 6},
      {.kind = ControlKind::kEntry, .field = kDayEntry, .picture = "@S20", .x = 4, .y = 20,
       .use = data::bound(data::SPE_S_DAY)},
      {.kind = ControlKind::kList, .field = kList, .text = "80L~Special Day~@S20@", .x = 8, .y = 38, .width = 76, .height = 60,
       .status = QStringLiteral("Browsing Records")},
      {.kind = ControlKind::kButton, .field = kInsert, .text = "&Insert", .x = 2, .y = 110, .width = 40, .height = 12,
       .key = QKeySequence(Qt::Key_Insert)},
      {.kind = ControlKind::kButton, .field = kChange, .text = "&Change", .x = 52, .y = 110, .width = 40, .height = 12,
       .key = QKeySequence(Qt::CTRL | Qt::Key_Return)},
      {.kind = ControlKind::kButton, .field = kDelete, .text = "&Delete", .x = 3, .y = 124, .width = 40, .height = 12,
       .key = QKeySequence(Qt::Key_Delete)},
      {.kind = ControlKind::kButton, .field = kSelect, .text = "&Select", .x = 51, .y = 124, .width = 40, .height = 12,
       .flags = runtime::kHidden, .key = QKeySequence(Qt::Key_Return)},
      {.kind = ControlKind::kButton, .field = kClose, .text = "Close", .x = 26, .y = 137, .width = 40, .height = 12},
  };
  return window;
}

}  // namespace

const runtime::WindowDefinition& windowDefinition() {
  // Initialised once, even if several threads arrive together, so callers share one object and the
  // returned reference stays valid until the program exits.
  static const runtime::WindowDefinition definition = build();
  return definition;
}

}  // namespace sday_browse
