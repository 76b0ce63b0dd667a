// The standard actions the runtime carries out for a menu item by its number,
// without code in the procedure: arranging the frame's child windows, help,
// the clipboard on the focused control, closing, printer set-up.
#pragma once

#include "runtime/window_definition.h"

class QMdiArea;

namespace runtime {

class Window;

void runStandardAction(StandardAction action, Window& window);

// Lines the minimised child windows up along the bottom of the area.
void arrangeIcons(QMdiArea* area);

}  // namespace runtime
