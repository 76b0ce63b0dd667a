// The window of the bug-report form, BUGS_UPDATE$FORMWINDOW: its definition
// table, bound to the fields of the bug_report record buffer and its two
// memos, and the numbers of the controls the form works with.
#pragma once

#include "runtime/window_definition.h"

namespace forms::bugs_update {

enum Field : int {
  kLastName = 2,
  kAuthorization = 4,
  kBug = 6,
  kErrorMessage = 8,
  kOperatingSystem = 11,
  kDate = 12,
  kDescription = 14,
  kCancel = 15,
  kSuggestions = 16,
  kPrint = 18,
  kSave = 19,
};

runtime::WindowDefinition windowDefinition();

}  // namespace forms::bugs_update
