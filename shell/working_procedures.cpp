// The one place where the modules of the working procedures join the main
// frame's menu: each adds a line such as
//   registerProcedure("BROWSE_NAMES", BROWSE_NAMES);
// Until then its menu item stays disabled. The procedures that others call
// (forms, lookup lists, reports) join their slots here too.
#include "browse/browse_names.h"
#include "runtime/called_procedures.h"
#include "forms/update_names.h"
#include "reports/bug_print.h"
#include "reports/names.h"
#include "shell/procedures.h"

void registerWorkingProcedures() {
  registerProcedure("BROWSE_NAMES", BROWSE_NAMES);
  runtime::calledProcedures().UPDATE_NAMES = UPDATE_NAMES;
  registerProcedure("NAMES", NAMES);
  runtime::calledProcedures().BUG_PRINT = BUG_PRINT;
}
