// The update forms the browses call, one slot per form. The forms' module
// installs each procedure in its slot; a browse looks the slot up when it
// calls the form, so a form that is not installed yet answers "cancelled".
#pragma once

#include "runtime/thread.h"

namespace browse {

struct UpdateForms {
  runtime::Procedure UPDATE_NAMES;
  runtime::Procedure UPDATE_TM;
  runtime::Procedure UPDATE_REL;
  runtime::Procedure SDAY;
  runtime::Procedure BUGS_UPDATE;
};

UpdateForms& updateForms();

}  // namespace browse
