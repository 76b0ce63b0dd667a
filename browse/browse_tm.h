// BROWSE_TM (module zorb008): the appointments browse "Browse Records".
// Every appointment in last-name order, edited with the appointment form; a
// locator typed into the list searches by last name, though the list shows
// only the date and the time.
#pragma once

#include <qcoro/qcorotask.h>

#include "runtime/window_definition.h"

// Field numbers of BROWSE_TM$BROWSEWINDOW.
namespace browse_tm {
enum Field : int {
  kDatePrompt = 1,
  kDateEntry,
  kList,
  kInsert,
  kChange,
  kDelete,
  kSelect,
  kClose,
};

const runtime::WindowDefinition& windowDefinition();
}  // namespace browse_tm

QCoro::Task<void> BROWSE_TM();
