// The one place where the modules of the working procedures join the main
// frame's menu: each adds a line such as
//   registerProcedure("BROWSE_NAMES", BROWSE_NAMES);
// Until then its menu item stays disabled. The update forms join the slots
// through which the browses call them here too.
#include "browse/browse_names.h"
#include "browse/update_forms.h"
#include "forms/update_names.h"
#include "shell/procedures.h"

void registerWorkingProcedures() {
  registerProcedure("BROWSE_NAMES", BROWSE_NAMES);
  browse::updateForms().UPDATE_NAMES = UPDATE_NAMES;
}
