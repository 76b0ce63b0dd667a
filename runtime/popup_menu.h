// The popup menu: items separated by "|", shown at the mouse position and
// awaited without a nested event loop. An item that begins with "~" is shown
// disabled (without the "~") and cannot be chosen.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace runtime {

// The number of the item chosen, counted from 1; 0 for none.
QCoro::Task<int> popupMenu(QString items);

}  // namespace runtime
