// The printer the reports print on (a printer of the system or a PDF file,
// with the paper and orientation), and the printer set-up dialog that
// chooses it, shown without a nested event loop and awaited.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QPrinter;

namespace runtime {

// The printer and page chosen in the set-up, which the reports print on.
QPrinter& printer();

// The text of the set-up's button that keeps the choice, and the
// destination that saves the pages as a PDF file.
extern const QString kKeepSetupText;
extern const QString kPdfFileDestination;

// What the set-up chose beyond the printer's own settings: a PDF file
// rather than a printer (Qt's printer becomes a PDF writer by itself when
// the system has no printer, so its output format cannot tell).
struct PrinterChoice {
  bool pdfFile = false;
};
PrinterChoice& printerChoice();

// True when the user confirmed the dialog.
QCoro::Task<bool> printerSetup();

}  // namespace runtime
