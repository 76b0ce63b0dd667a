// The one place where the modules of the working procedures join the main
// frame's menu: each adds a line such as
//   registerProcedure("BROWSE_NAMES", BROWSE_NAMES);
// Until then its menu item stays disabled. The procedures that others call
// (forms, lookup lists, reports) join their slots here too.
#include "browse/browse_names.h"
#include "forms/bugs_update.h"
#include "forms/sday.h"
#include "forms/update_names.h"
#include "runtime/called_procedures.h"
#include "forms/update_rel.h"
#include "forms/update_tm.h"
#include "shell/procedures.h"

void registerWorkingProcedures() {
  registerProcedure("BROWSE_NAMES", BROWSE_NAMES);
  runtime::calledProcedures().UPDATE_NAMES = UPDATE_NAMES;
  runtime::calledProcedures().SDAY = SDAY;
  runtime::calledProcedures().BUGS_UPDATE = BUGS_UPDATE;
  runtime::calledProcedures().UPDATE_TM = UPDATE_TM;
  runtime::calledProcedures().UPDATE_REL = UPDATE_REL;
}
