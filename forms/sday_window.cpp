/*
 * Builds the special-day dialog as a table: one entry bound to the record buffer's name field, its
 * prompt, and two buttons captioned from the form's settings.
 */
#include "forms/sday_window.h"

#include "data/field_binding.h"
#include "data/specials_days.h"
#include "forms/form_settings.h"

namespace forms::sday {

runtime::WindowDefinition windowDefinition() {
  using data::bound;
  using runtime::ControlKind;
  const FormSettings& settings = kSdaySettings;
  runtime::WindowDefinition window;
  window.label = std::string(settings.windowLabel);
  window.title = settings.title;
  window.x = 18;
  window.y = 5;
  window.width = 91;
  window.height = 81;
  window.kind = runtime::WindowKind::kDialog;
  // Controls are recognized by number, not by position: the engine compares an accepted control
  // with kOk and kCancel, so these numbers must match what SdayForm returns. The prompt is
  // numbered by a literal because no code refers to it.
  window.controls = {
      {.kind = ControlKind::kPrompt, .field = 1, .text = "Special Day", .x = 22, .y = 8},
      {.kind = ControlKind::kEntry, .field = kSpecialDay, .picture = "S20", .x = 2, .y = 20,
       .use = bound(data::SPE_S_DAY)},
      {.kind = ControlKind::kButton, .field = kOk, .text = settings.okText, .x = 27, .y = 37, .width = 40, .height = 12},
      {.kind = ControlKind::kButton, .field = kCancel, .text = settings.cancelText, .x = 27, .y = 54, .width = 40,
       .height = 12},
  };
  return window;
}

}  // namespace forms::sday
