// The window of the special-day form, SDAY$FORMWINDOW: its definition table,
// bound to the name field of the Specials_Days record buffer, and the numbers
// of the controls the form works with.
#pragma once

#include "runtime/window_definition.h"

namespace forms::sday {

enum Field : int {
  kSpecialDay = 2,
  kOk = 3,
  kCancel = 4,
};

runtime::WindowDefinition windowDefinition();

}  // namespace forms::sday
