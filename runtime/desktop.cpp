#include "runtime/desktop.h"

#include <QApplication>
#include <QCursor>

namespace runtime {

void showWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

void restoreCursor() {
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void beep() { QApplication::beep(); }

}  // namespace runtime
