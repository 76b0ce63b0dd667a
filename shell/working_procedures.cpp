// The one place where the modules of the working procedures join the main
// frame's menu: each adds a line such as
//   registerProcedure("BROWSE_NAMES", BROWSE_NAMES);
// Until then its menu item stays disabled.
#include "browse/browse_names.h"
#include "shell/procedures.h"

void registerWorkingProcedures() { registerProcedure("BROWSE_NAMES", BROWSE_NAMES); }
