// The one place where the modules of the working procedures join the main
// frame's menu: each adds a line such as
//   registerProcedure("BROWSE_NAMES", BROWSE_NAMES);
// Until then its menu item stays disabled. The procedures that others call
// (forms, lookup lists, reports) join their slots here too.
#include "browse/browse_names.h"
#include "browse/browse_tm.h"
#include "browse/bugs.h"
#include "browse/sday_browse.h"
#include "forms/bugs_update.h"
#include "forms/sday.h"
#include "forms/update_names.h"
#include "forms/update_rel.h"
#include "forms/update_tm.h"
#include "reports/bug_print.h"
#include "reports/names.h"
#include "runtime/called_procedures.h"
#include "shell/procedures.h"

void registerWorkingProcedures() {
  registerProcedure("BROWSE_NAMES", BROWSE_NAMES);
  registerProcedure("BROWSE_TM", BROWSE_TM);
  registerProcedure("NAMES", NAMES);
  registerProcedure("BUGS", BUGS);
  runtime::CalledProcedures& called = runtime::calledProcedures();
  called.UPDATE_NAMES = UPDATE_NAMES;
  called.UPDATE_TM = UPDATE_TM;
  called.UPDATE_REL = UPDATE_REL;
  called.SDAY = SDAY;
  called.BUGS_UPDATE = BUGS_UPDATE;
  called.SDAY_BROWSE = SDAY_BROWSE;
  called.BUG_PRINT = BUG_PRINT;
}
