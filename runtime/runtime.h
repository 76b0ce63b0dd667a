// The runtime's own start and end: what must be in place before the first
// window opens (the run-time error report as a message box).
#pragma once

#include "runtime/thread.h"

namespace runtime {

void initialiseRuntime();

// Runs the program's first procedure as the first thread; when it returns,
// the application's event loop ends.
void runProgram(Procedure first);

}  // namespace runtime
