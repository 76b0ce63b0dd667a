// Small desktop services: the wait cursor for long operations, and the beep.
#pragma once

namespace runtime {

// Shows the wait cursor until restoreCursor; calls nest.
void showWaitCursor();
void restoreCursor();

void beep();

}  // namespace runtime
