/*
 * Builds the definition of the appointment form's window as plain data, without opening anything.
 * The constants give the fonts, colours and arrow icons, and windowDefinition combines them with
 * the form's settings and one table of controls. Entries bound to ASSOC fields work on the record
 * buffer, while the year and month entries are bound to the calendar object passed in. The control
 * numbers come from the Field enum, through which UpdateTmForm and kCalendarControls find the same
 * controls again.
 */
#include "forms/update_tm_window.h"

#include "data/assoc.h"
#include "data/field_binding.h"
#include "forms/form_settings.h"
#include "runtime/control_icons.h"

namespace forms::update_tm {

namespace {

using runtime::ControlKind;
using runtime::FontSpec;

// Built during static initialisation, so windowDefinition must not be called from another file's
// static initialiser, where these may not exist yet.
const FontSpec kTitleFont{QStringLiteral("Rockwell Extra Bold"), 18, true};
const FontSpec kArial18Bold{QStringLiteral("Arial"), 18, true};
const QColor kPurple{128, 0, 128};
const QColor kRed{255, 0, 0};
const QColor kTeal{0, 128, 128};
// Each arrow serves two buttons, one for the year and one for the month.
const QString kBackward = QString::fromLatin1(runtime::kBackwardArrowIcon);
const QString kForward = QString::fromLatin1(runtime::kForwardArrowIcon);

}  // namespace

// The year and month entries only show the calendar's place: they are
// changed through their drop lists and the arrows, which keep the years
// between the calendar's limits.
runtime::WindowDefinition windowDefinition(const Calendar& calendar) {
  using data::bound;
  // UPDATE_TM passes these same settings to the form engine, so the label, title and button texts
  // have a single source.
  const FormSettings& settings = kUpdateTmSettings;
  runtime::WindowDefinition window;
  window.label = std::string(settings.windowLabel);
  window.title = settings.title;
  window.x = 6;
  window.y = -1;
  // The controls must fit this size: OK and Cancel end at 136 + 12 = 148 of 150, and the calendar
  // group ends at 116 + 78 = 194 of 199.
  window.width = 199;
  window.height = 150;
  window.kind = runtime::WindowKind::kDialog;
  // The literal numbers 1, 2, 4, 6 and 8 fill the gaps in the Field enum, so a new control needs a
  // number that neither uses. The calendar's top row is laid edge to edge: the year runs 118, 127,
  // 147 and the month 157, 166, 183, ending at 192 like the box below. Both drop lists start
  // hidden because, opening at y 25, they overlap the box that begins at 33.
  window.controls = {
      {.kind = ControlKind::kText, .field = 1, .text = "Appointment Scheduler", .x = 28, .y = 0, .font = kTitleFont,
       .color = kPurple},
      {.kind = ControlKind::kPrompt, .field = 2, .text = "Date:", .x = 4, .y = 19},
      {.kind = ControlKind::kEntry, .field = kDate, .picture = "d2", .x = 28, .y = 19, .width = 80, .height = 12,
       .font = kArial18Bold, .color = kRed, .use = bound(data::ASS_MEETD)},
      {.kind = ControlKind::kPrompt, .field = 4, .text = "Time:", .x = 4, .y = 34},
      {.kind = ControlKind::kEntry, .field = kTime, .picture = "T3", .x = 28, .y = 34, .width = 80, .height = 12,
       .font = kArial18Bold, .color = kTeal, .use = bound(data::ASS_MEETT)},
      {.kind = ControlKind::kPrompt, .field = 6, .text = "Last Name:", .x = 35, .y = 48, .width = 45, .height = 10},
      {.kind = ControlKind::kEntry, .field = kLastName, .picture = "s20", .x = 12, .y = 59, .use = bound(data::ASS_LAST_NAME)},
      {.kind = ControlKind::kPrompt, .field = 8, .text = "Comments:", .x = 50, .y = 76},
      {.kind = ControlKind::kMultiLineText, .field = kComments, .x = 6, .y = 87, .width = 150, .height = 42,
       .use = bound(data::ASS_COMMENTS)},
      {.kind = ControlKind::kGroup, .field = kCalendarGroup, .x = 116, .y = 12, .width = 78, .height = 72},
      {.kind = ControlKind::kButton, .field = kPreviousYear, .text = "B1", .x = 118, .y = 16, .width = 9, .height = 8,
       .icon = kBackward},
      {.kind = ControlKind::kEntry, .field = kYear, .picture = "n4", .x = 127, .y = 16, .width = 20, .height = 8,
       .flags = runtime::kReadOnly, .use = calendar.yearBinding()},
      {.kind = ControlKind::kButton, .field = kNextYear, .text = "B2", .x = 147, .y = 16, .width = 9, .height = 8,
       .icon = kForward},
      {.kind = ControlKind::kEntry, .field = kMonth, .picture = "s3", .x = 166, .y = 16, .width = 17, .height = 8,
       .flags = runtime::kReadOnly, .use = calendar.monthNameBinding()},
      {.kind = ControlKind::kButton, .field = kPreviousMonth, .text = "B3", .x = 157, .y = 16, .width = 9, .height = 8,
       .icon = kBackward},
      {.kind = ControlKind::kButton, .field = kNextMonth, .text = "B4", .x = 183, .y = 16, .width = 9, .height = 8,
       .icon = kForward},
      {.kind = ControlKind::kDropList, .field = kYearList, .x = 126, .y = 25, .width = 28, .height = 50,
       .flags = runtime::kHidden},
      {.kind = ControlKind::kDropList, .field = kMonthList, .text = Calendar::kMonthListEntries,
       .x = 166, .y = 25, .width = 26, .height = 50, .flags = runtime::kHidden},
      {.kind = ControlKind::kBox, .field = kCalendarBox, .x = 118, .y = 33, .width = 74, .height = 50},
      {.kind = ControlKind::kButton, .field = kOk, .text = settings.okText, .x = 0, .y = 136, .width = 40, .height = 12},
      {.kind = ControlKind::kButton, .field = kCancel, .text = settings.cancelText, .x = 116, .y = 136, .width = 40,
       .height = 12},
  };
  return window;
}

}  // namespace forms::update_tm
