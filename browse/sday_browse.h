// SDAY_BROWSE (module zorb005): the special-days list "Browse Records", the
// lookup the relation form calls with request 4 to pick a special day's
// name; special days can be added, changed and deleted on the way.
#pragma once

#include <qcoro/qcorotask.h>

#include "runtime/window_definition.h"

// Field numbers of SDAY_BROWSE$BROWSEWINDOW.
namespace sday_browse {
enum Field : int {
  kDayPrompt = 1,
  kDayEntry,
  kList,
  kInsert,
  kChange,
  kDelete,
  kSelect,
  kClose,
};

const runtime::WindowDefinition& windowDefinition();
}  // namespace sday_browse

// Called with request 4 and a name in SPE:S_DAY, it opens on the first day
// whose name is equal or greater; Select answers 1 with the chosen day in the
// record buffer, Close answers 2.
QCoro::Task<void> SDAY_BROWSE();
