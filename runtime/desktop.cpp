/*
 * Wraps Qt's application-wide override cursor and its beep, keeping a count of beeps; restoring
 * with no override set does nothing.
 */
#include "runtime/desktop.h"

#include <QApplication>
#include <QCursor>

namespace runtime {

void showWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

void restoreCursor() {
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

namespace {
int beeps = 0;
}  // namespace

void beep() {
  ++beeps;
  QApplication::beep();
}

int beepsSounded() { return beeps; }

}  // namespace runtime
