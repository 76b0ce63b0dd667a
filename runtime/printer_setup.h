// The printer the reports print on, and the printer set-up dialog, shown
// without a nested event loop and awaited.
#pragma once

#include <qcoro/qcorotask.h>

class QPrinter;

namespace runtime {

QPrinter& printer();

// True when the user confirmed the dialog.
QCoro::Task<bool> printerSetup();

}  // namespace runtime
