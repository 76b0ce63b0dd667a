/*
 * Builds the bug form's window as a table of controls laid out by position. The entries and
 * multi-line texts are bound straight to the shared bug_report buffers, so typing changes the same
 * storage that the file statements and the printed report use. That is why the form saves and
 * restores those buffers around printing and then refreshes the window.
 */
#include "forms/bugs_update_window.h"

#include "data/bug_report.h"
#include "data/field_binding.h"
#include "forms/form_settings.h"

namespace forms::bugs_update {

runtime::WindowDefinition windowDefinition() {
  using data::bound;
  using runtime::ControlKind;
  // The title and the texts of the two closing buttons come from the settings that BUGS_UPDATE
  // also passes to the form engine, so both work from one source.
  const FormSettings& settings = kBugsUpdateSettings;
  runtime::WindowDefinition window;
  window.label = std::string(settings.windowLabel);
  window.title = settings.title;
  window.x = 18;
  window.y = 5;
  // The controls must fit inside this size: SAVE ends at 206 + 40 = 246 across and the suggestions
  // at 135 + 41 = 176 down.
  window.width = 249;
  window.height = 180;
  window.kind = runtime::WindowKind::kDialog;
  // Rows run in field-number order, 1 to 19; prompts carry plain numbers because the form's code
  // does not refer to them. Mind two similar names: the operating system entry is bound to
  // BUG_DESCRIPTION, while the description text is bound to BUG_DESC.
  window.controls = {
      {.kind = ControlKind::kPrompt, .field = 1, .text = "&Last Name:", .x = 3, .y = 3},
      {.kind = ControlKind::kEntry, .field = kLastName, .picture = "S20", .x = 46, .y = 4,
       .use = bound(data::BUG_LAST_NAME)},
      {.kind = ControlKind::kPrompt, .field = 3, .text = "&Authorazation #:", .x = 142, .y = 5},
      {.kind = ControlKind::kEntry, .field = kAuthorization, .picture = "S20", .x = 142, .y = 17, .width = 55,
       .height = 12, .use = bound(data::BUG_AUTHORAZATION_NO)},
      {.kind = ControlKind::kPrompt, .field = 5, .text = "&BUG:", .x = 3, .y = 22},
      {.kind = ControlKind::kEntry, .field = kBug, .picture = "S20", .x = 46, .y = 20, .use = bound(data::BUG_BUG)},
      {.kind = ControlKind::kPrompt, .field = 7, .text = "Error Meassage", .x = 87, .y = 36},
      {.kind = ControlKind::kEntry, .field = kErrorMessage, .picture = "S20", .x = 144, .y = 35,
       .use = bound(data::BUG_ERR_MESSAGE)},
      {.kind = ControlKind::kPrompt, .field = 9, .text = "Date", .x = 3, .y = 36},
      {.kind = ControlKind::kPrompt, .field = 10, .text = "Operating System", .x = 5, .y = 57},
      {.kind = ControlKind::kEntry, .field = kOperatingSystem, .picture = "S20", .x = 68, .y = 56,
       .use = bound(data::BUG_DESCRIPTION)},
      // The date is stored as text; the entry reads and shows it as a date.
      // It ends where the "Error Meassage" prompt begins: the width its
      // picture asks for (room for a four-digit year) would cover the prompt.
      {.kind = ControlKind::kEntry, .field = kDate, .picture = "D1", .x = 46, .y = 35, .width = 40,
       .use = bound(data::BUG_DATE)},
      {.kind = ControlKind::kPrompt, .field = 13, .text = "Description", .x = 77, .y = 74},
      {.kind = ControlKind::kMultiLineText, .field = kDescription, .x = 4, .y = 85, .width = 193, .height = 39,
       .use = bound(data::BUG_DESC)},
      {.kind = ControlKind::kButton, .field = kCancel, .text = settings.cancelText, .x = 200, .y = 85, .width = 40,
       .height = 12},
      {.kind = ControlKind::kMultiLineText, .field = kSuggestions, .x = 3, .y = 135, .width = 195, .height = 41,
       .use = bound(data::BUG_SUG)},
      {.kind = ControlKind::kPrompt, .field = 17, .text = "Suggestions", .x = 70, .y = 123},
      {.kind = ControlKind::kButton, .field = kPrint, .text = "PRINT", .x = 205, .y = 106},
      {.kind = ControlKind::kButton, .field = kSave, .text = settings.okText, .x = 206, .y = 135, .width = 40,
       .height = 12},
  };
  return window;
}

}  // namespace forms::bugs_update
