// Small desktop services: the wait cursor for long operations, and the beep.
#pragma once

namespace runtime {

// Shows the wait cursor until restoreCursor; calls nest.
void showWaitCursor();
void restoreCursor();

// The system beep. The count of beeps sounded lets a caller see one that
// the desktop may not make audible (no sound device).
void beep();
int beepsSounded();

}  // namespace runtime
