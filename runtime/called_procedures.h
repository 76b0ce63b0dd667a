// The procedures that other procedures call (a browse its update forms, a
// form its lookup list or its report), one slot each. Procedures of one
// level never include each other: the program fills these slots at start-up
// and a caller looks its slot up when it calls. An empty slot means the
// procedure is not part of the program yet; a caller keeps its control for
// it disabled.
#pragma once

#include "runtime/thread.h"

namespace runtime {

struct CalledProcedures {
  Procedure UPDATE_NAMES;
  Procedure UPDATE_TM;
  Procedure UPDATE_REL;
  Procedure SDAY;
  Procedure BUGS_UPDATE;
  Procedure SDAY_BROWSE;
  Procedure BUG_PRINT;
};

CalledProcedures& calledProcedures();

}  // namespace runtime
