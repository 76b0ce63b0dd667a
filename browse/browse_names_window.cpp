// The window BROWSE_NAMES$BROWSEWINDOW: the sheet with its three tabs and
// every control at its place, in dialog units.
#include "browse/browse_names.h"

#include "data/zorb.h"

namespace browse_names {

namespace {

using runtime::ControlDefinition;
using runtime::ControlKind;

ControlDefinition control(ControlKind kind, int field, const char* text, int x, int y, int width = -1,
                          int height = -1) {
  ControlDefinition c;
  c.kind = kind;
  c.field = field;
  c.text = QString::fromUtf8(text);
  c.x = x;
  c.y = y;
  c.width = width;
  c.height = height;
  return c;
}

ControlDefinition button(int field, const char* text, int x, int y, int width, int height, QKeySequence key = {}) {
  ControlDefinition c = control(ControlKind::kButton, field, text, x, y, width, height);
  c.key = key;
  return c;
}

ControlDefinition list(int field, const char* format, int x, int y, int width, int height) {
  ControlDefinition c = control(ControlKind::kList, field, format, x, y, width, height);
  c.status = QStringLiteral("Browsing Records");
  return c;
}

ControlDefinition tab(const char* text) { return control(ControlKind::kTab, 0, text, 0, 0); }

runtime::WindowDefinition build() {
  runtime::WindowDefinition window;
  window.label = "BROWSE_NAMES$BROWSEWINDOW";
  window.title = QStringLiteral("Find & Add New Records");
  window.width = 208;
  window.height = 129;
  window.kind = runtime::WindowKind::kMdiChild;

  ControlDefinition nameEntry = control(ControlKind::kEntry, kNameEntry, "", 80, 24);
  nameEntry.picture = "@S15";
  nameEntry.use = runtime::Binding::text(reinterpret_cast<char*>(data::ZOR_LAST_NAME.bytes().data()),
                                         data::ZOR_LAST_NAME.length);
  ControlDefinition select = button(kSelect, "&Select", 150, 74, 40, 12, QKeySequence(Qt::Key_Return));
  select.flags = runtime::kHidden;

  window.controls = {
      control(ControlKind::kSheet, kSheet, "", 8, 5, 190, 103),
      tab("&Names"),
      control(ControlKind::kPrompt, kNamePrompt, "&Last Name:", 30, 24),
      nameEntry,
      list(kNamesList, "62L|M~Last Name~@S15@43L|M~First Name~@s10@52L|M~Telephone~@s15@", 20, 40, 159, 48),
      button(kNamesAdd, "&Add", 38, 93, 40, 12, QKeySequence(Qt::Key_Insert)),
      button(kNamesChange, "&Change", 82, 93, 40, 12, QKeySequence(Qt::CTRL | Qt::Key_Return)),
      button(kNamesDelete, "&Delete", 126, 93, 40, 12, QKeySequence(Qt::Key_Delete)),
      select,
      tab("&Appointments"),
      list(kAppointmentsList, "48L|M~Date~@d2@37L|M~Time:~@t3@", 17, 20, 147, 52),
      button(kAppointmentsAdd, "&Add", 34, 74, 42, 12),
      button(kAppointmentsChange, "&Change", 76, 74, 42, 12),
      button(kAppointmentsDelete, "&Delete", 118, 74, 42, 12),
      tab("&Special Days"),
      list(kSpecialDaysList, "47L|M~Date:~@d2@80L|M~Special Day~@s20@", 20, 23, 148, 43),
      button(kSpecialDaysAdd, "&Add", 31, 69, 42, 12),
      button(kSpecialDaysChange, "&Change", 73, 69, 42, 12),
      button(kSpecialDaysDelete, "&Delete", 115, 69, 42, 12),
      control(ControlKind::kEndSheet, 0, "", 0, 0),
      button(kExit, "&Exit", 82, 113, 37, 13),
  };
  return window;
}

}  // namespace

const runtime::WindowDefinition& windowDefinition() {
  static const runtime::WindowDefinition definition = build();
  return definition;
}

}  // namespace browse_names
