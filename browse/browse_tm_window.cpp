// The window BROWSE_TM$BROWSEWINDOW: the date shown above the list, the list
// of dates and times, and the five buttons below, in dialog units.
#include "browse/browse_tm.h"

#include "data/assoc.h"
#include "data/field_binding.h"

namespace browse_tm {

namespace {

using runtime::ControlKind;

// Describes the appointments window once and shares it as a constant. The browse works on copies,
// so showing or hiding the Select button for one call leaves this table as it is. The date entry
// is bound to the record buffer: it follows the highlight because the window refresh copies the
// highlighted row there before the display.
runtime::WindowDefinition build() {
  runtime::WindowDefinition window;
  window.label = "BROWSE_TM$BROWSEWINDOW";
  window.title = QStringLiteral("Browse Records");
  window.width = 247;
  window.height = 140;
  window.kind = runtime::WindowKind::kMdiChild;
  // kReadOnly makes focusFirstControl() pass the date entry, so the list gets the focus. The list
  // has two columns for rows of three cells; the unseen third is the last name.
  window.controls = {
      {.kind = ControlKind::kPrompt, .field = kDatePrompt, .text = "DATE", .x = 45, .y = 7},
      {.kind = ControlKind::kEntry, .field = kDateEntry, .picture = "@d2", .x = 68, .y = 5, .flags = runtime::kReadOnly,
       .use = data::bound(data::ASS_MEETD)},
      {.kind = ControlKind::kList, .field = kList, .text = "40L|M~Date~@d2@40L|M~Time~@t6@", .x = 27, .y = 28, .width = 131,
       .height = 68, .status = QStringLiteral("Browsing Records")},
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

// Later calls return the same object, so callers must copy it before changing flags.
const runtime::WindowDefinition& windowDefinition() {
  static const runtime::WindowDefinition definition = build();
  return definition;
}

}  // namespace browse_tm
