// BUGS (module zorb010): the bug-report browse "Browse Records". The bug
// reports the user has written, by last name, edited with the bug-report form.
#pragma once

#include <qcoro/qcorotask.h>

#include "runtime/window_definition.h"

// Field numbers of BUGS$BROWSEWINDOW.
namespace bugs {
enum Field : int {
  kList = 1,
  kInsert,
  kChange,
  kDelete,
  kSelect,
  kClose,
};

const runtime::WindowDefinition& windowDefinition();
}  // namespace bugs

QCoro::Task<void> BUGS();
