// MAIN (module zorb007): the application frame MAIN$APPFRAME with its menu,
// the only way into the rest of the program. Its loop starts the working
// procedures as threads of their own and runs until the frame closes.
#pragma once

#include <cstddef>

#include <qcoro/qcorotask.h>

#include "runtime/window_definition.h"

// Each working procedure asks for this stack (a coroutine has none of its own;
// the request is recorded with its thread).
constexpr std::size_t kWorkingStackSize = 25000;

const runtime::WindowDefinition& appFrameDefinition();

QCoro::Task<void> MAIN();
