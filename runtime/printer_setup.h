// The printer the reports print on, and the printer set-up dialog, shown
// without a nested event loop and awaited.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QPrinter;

namespace runtime {

// The printer and page chosen in the set-up, which the reports print on.
QPrinter& printer();

// The text of the set-up's button that keeps the choice.
extern const QString kKeepSetupText;

// True when the user confirmed the dialog.
QCoro::Task<bool> printerSetup();

}  // namespace runtime
