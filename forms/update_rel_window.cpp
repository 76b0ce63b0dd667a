/*
 * Builds the relation dialog: entries bound to the RELATIONS record buffer, and below them a
 * calendar put together from ordinary buttons, entries, lists and a box. The calendar object
 * supplies the bindings for its year and month, while the form supplies the rest. Events of these
 * controls go to the calendar first, and only what it does not handle reaches the form's
 * special-day lookup, so both sides depend on the control numbers set here.
 */
#include "forms/update_rel_window.h"

#include "data/field_binding.h"
#include "data/relations.h"
#include "forms/form_settings.h"
#include "runtime/control_icons.h"

namespace forms::update_rel {

namespace {

using runtime::ControlKind;

// Each icon is converted once and shared by two buttons, the year arrow and the month arrow of the
// same direction.
const QString kBackward = QString::fromLatin1(runtime::kBackwardArrowIcon);
const QString kForward = QString::fromLatin1(runtime::kForwardArrowIcon);

}  // namespace

// As in the appointment form, the calendar's year and month entries only
// show its place; the drop lists and the arrows change it.
runtime::WindowDefinition windowDefinition(const Calendar& calendar) {
  using data::bound;
  // The calendar passed in must be the form's own member, the same object that opened() and
  // controlEvent() work with; bindings taken from another one would not follow the arrows.
  const FormSettings& settings = kUpdateRelSettings;
  runtime::WindowDefinition window;
  window.label = std::string(settings.windowLabel);
  window.title = settings.title;
  window.x = 18;
  window.y = 5;
  window.width = 147;
  window.height = 173;
  window.kind = runtime::WindowKind::kDialog;
  // Set for the whole window, as no control in the table below names a font of its own.
  window.font = {QStringLiteral("Arial"), 12, false};
  // The Birthday and Date entries are also the calendar's drop targets: UpdateRelForm pairs
  // kBirthday with REL_BIRTHDAY and kAnniversary with REL_ANNIVERSARY, so a binding changed here
  // must be changed there too. The calendar's top row is laid edge to edge: the year's arrow ends
  // at 55 + 9 = 64 where its entry starts, and that ends at 64 + 20 = 84 where the next arrow
  // starts. Both drop lists begin at y 111 and reach to 161, across the box that starts at 117,
  // which is why they start hidden.
  window.controls = {
      {.kind = ControlKind::kPrompt, .field = 1, .text = "Last Name:", .x = 11, .y = 4},
      {.kind = ControlKind::kEntry, .field = kLastName, .picture = "s20", .x = 51, .y = 5, .width = 80, .height = 12,
       .use = bound(data::REL_LAST_NAME)},
      {.kind = ControlKind::kPrompt, .field = 3, .text = "First Name:", .x = 10, .y = 22},
      {.kind = ControlKind::kEntry, .field = kFirstName, .picture = "s20", .x = 51, .y = 21, .width = 80, .height = 12,
       .use = bound(data::REL_FIRST_NAME)},
      {.kind = ControlKind::kPrompt, .field = 5, .text = "Relation:", .x = 19, .y = 37},
      {.kind = ControlKind::kEntry, .field = kRelation, .picture = "s20", .x = 51, .y = 36, .width = 80, .height = 12,
       .use = bound(data::REL_RELATION)},
      {.kind = ControlKind::kPrompt, .field = 7, .text = "Birthday:", .x = 17, .y = 52},
      {.kind = ControlKind::kEntry, .field = kBirthday, .picture = "d4", .x = 51, .y = 52, .width = 80, .height = 12,
       .use = bound(data::REL_BIRTHDAY)},
      {.kind = ControlKind::kPrompt, .field = 9, .text = "Special Days:", .x = 3, .y = 69},
      {.kind = ControlKind::kEntry, .field = kSpecialDay, .picture = "s20", .x = 51, .y = 67, .width = 80, .height = 12,
       .use = bound(data::REL_OTHER2)},
      {.kind = ControlKind::kButton, .field = kAddSpecialDay, .text = "Add", .x = 130, .y = 67, .width = 15, .height = 12},
      {.kind = ControlKind::kPrompt, .field = 12, .text = "Date:", .x = 27, .y = 84},
      {.kind = ControlKind::kEntry, .field = kAnniversary, .picture = "d4", .x = 51, .y = 81, .width = 80, .height = 12,
       .use = bound(data::REL_ANNIVERSARY)},
      {.kind = ControlKind::kButton, .field = kCancel, .text = settings.cancelText, .x = 8, .y = 114, .width = 40,
       .height = 12},
      {.kind = ControlKind::kButton, .field = kOk, .text = settings.okText, .x = 8, .y = 129, .width = 40, .height = 12},
      {.kind = ControlKind::kGroup, .field = kCalendarGroup, .x = 53, .y = 98, .width = 78, .height = 72},
      {.kind = ControlKind::kButton, .field = kPreviousYear, .text = "B1", .x = 55, .y = 102, .width = 9, .height = 8,
       .icon = kBackward},
      {.kind = ControlKind::kEntry, .field = kYear, .picture = "n4", .x = 64, .y = 102, .width = 20, .height = 8,
       .flags = runtime::kReadOnly, .use = calendar.yearBinding()},
      {.kind = ControlKind::kButton, .field = kNextYear, .text = "B2", .x = 84, .y = 102, .width = 9, .height = 8,
       .icon = kForward},
      {.kind = ControlKind::kButton, .field = kPreviousMonth, .text = "B3", .x = 94, .y = 102, .width = 9, .height = 8,
       .icon = kBackward},
      {.kind = ControlKind::kEntry, .field = kMonth, .picture = "s3", .x = 103, .y = 102, .width = 17, .height = 8,
       .flags = runtime::kReadOnly, .use = calendar.monthNameBinding()},
      {.kind = ControlKind::kButton, .field = kNextMonth, .text = "B4", .x = 120, .y = 102, .width = 9, .height = 8,
       .icon = kForward},
      {.kind = ControlKind::kDropList, .field = kYearList, .x = 63, .y = 111, .width = 28, .height = 50,
       .flags = runtime::kHidden},
      {.kind = ControlKind::kDropList, .field = kMonthList, .text = Calendar::kMonthListEntries,
       .x = 103, .y = 111, .width = 26, .height = 50, .flags = runtime::kHidden},
      {.kind = ControlKind::kBox, .field = kCalendarBox, .x = 55, .y = 117, .width = 74, .height = 50},
  };
  // The year list leaves here without entries, unlike the month list, whose entries are a fixed
  // text of Calendar.
  return window;
}

}  // namespace forms::update_rel
