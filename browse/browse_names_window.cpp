// The window BROWSE_NAMES$BROWSEWINDOW: the sheet with its three tabs and
// every control at its place, in dialog units.
#include "browse/browse_names.h"

#include "data/field_binding.h"
#include "data/zorb.h"

namespace browse_names {

namespace {

using runtime::ControlKind;

// Lays out the contacts browse as a table of controls and hands it out as one shared constant.
// build() fills the table; windowDefinition() runs it on the first call and returns the same
// object afterwards. The browse copies the definition into its settings, and BrowseWindow::run()
// copies it again before changing the Select button's flags, so this constant keeps the state
// written here. The field numbers tie the table to the list settings and to the event routing.
runtime::WindowDefinition build() {
  const QString browsing = QStringLiteral("Browsing Records");
  runtime::WindowDefinition window;
  window.label = "BROWSE_NAMES$BROWSEWINDOW";
  window.title = QStringLiteral("Find & Add New Records");
  window.width = 208;
  // The sheet ends at 5 + 103 = 108 and the Exit button runs from 113 to 126, so both fit in this
  // height.
  window.height = 129;
  window.kind = runtime::WindowKind::kMdiChild;
  // Table order matters: no entry names its tab, so a control goes with the kTab entry before it,
  // up to kEndSheet. focusFirstControl() searches in the same order, which gives the name entry
  // the first focus. The two dependent lists show two columns although their rows hold three
  // cells; the third, the last name, serves the record check.
  window.controls = {
      {.kind = ControlKind::kSheet, .field = kSheet, .x = 8, .y = 5, .width = 190, .height = 103},
      {.kind = ControlKind::kTab, .text = "&Names"},
      {.kind = ControlKind::kPrompt, .field = kNamePrompt, .text = "&Last Name:", .x = 30, .y = 24},
      {.kind = ControlKind::kEntry, .field = kNameEntry, .picture = "@S15", .x = 80, .y = 24, .use = data::bound(data::ZOR_LAST_NAME)},
      {.kind = ControlKind::kList, .field = kNamesList, .text = "62L|M~Last Name~@S15@43L|M~First Name~@s10@52L|M~Telephone~@s15@",
       .x = 20, .y = 40, .width = 159, .height = 48, .status = browsing},
      {.kind = ControlKind::kButton, .field = kNamesAdd, .text = "&Add", .x = 38, .y = 93, .width = 40, .height = 12,
       .key = QKeySequence(Qt::Key_Insert)},
      {.kind = ControlKind::kButton, .field = kNamesChange, .text = "&Change", .x = 82, .y = 93, .width = 40, .height = 12,
       .key = QKeySequence(Qt::CTRL | Qt::Key_Return)},
      {.kind = ControlKind::kButton, .field = kNamesDelete, .text = "&Delete", .x = 126, .y = 93, .width = 40, .height = 12,
       .key = QKeySequence(Qt::Key_Delete)},
      {.kind = ControlKind::kButton, .field = kSelect, .text = "&Select", .x = 150, .y = 74, .width = 40, .height = 12,
       .flags = runtime::kHidden, .key = QKeySequence(Qt::Key_Return)},
      {.kind = ControlKind::kTab, .text = "&Appointments"},
      {.kind = ControlKind::kList, .field = kAppointmentsList, .text = "48L|M~Date~@d2@37L|M~Time:~@t3@", .x = 17, .y = 20,
       .width = 147, .height = 52, .status = browsing},
      {.kind = ControlKind::kButton, .field = kAppointmentsAdd, .text = "&Add", .x = 34, .y = 74, .width = 42, .height = 12},
      {.kind = ControlKind::kButton, .field = kAppointmentsChange, .text = "&Change", .x = 76, .y = 74, .width = 42, .height = 12},
      {.kind = ControlKind::kButton, .field = kAppointmentsDelete, .text = "&Delete", .x = 118, .y = 74, .width = 42, .height = 12},
      {.kind = ControlKind::kTab, .text = "&Special Days"},
      {.kind = ControlKind::kList, .field = kSpecialDaysList, .text = "47L|M~Date:~@d2@80L|M~Special Day~@s20@", .x = 20, .y = 23,
       .width = 148, .height = 43, .status = browsing},
      {.kind = ControlKind::kButton, .field = kSpecialDaysAdd, .text = "&Add", .x = 31, .y = 69, .width = 42, .height = 12},
      {.kind = ControlKind::kButton, .field = kSpecialDaysChange, .text = "&Change", .x = 73, .y = 69, .width = 42, .height = 12},
      {.kind = ControlKind::kButton, .field = kSpecialDaysDelete, .text = "&Delete", .x = 115, .y = 69, .width = 42, .height = 12},
      {.kind = ControlKind::kEndSheet},
      {.kind = ControlKind::kButton, .field = kExit, .text = "&Exit", .x = 82, .y = 113, .width = 37, .height = 13},
  };
  return window;
}

}  // namespace

// The static is built on the first call, so data::ZOR_LAST_NAME is not needed here before then.
const runtime::WindowDefinition& windowDefinition() {
  static const runtime::WindowDefinition definition = build();
  return definition;
}

}  // namespace browse_names
