#include "runtime/printer_setup.h"

#include <QPrintDialog>
#include <QPrinter>

#include "runtime/dialog_wait.h"
#include "runtime/thread.h"
#include "runtime/window_widgets.h"

namespace runtime {

QPrinter& printer() {
  static QPrinter thePrinter(QPrinter::HighResolution);
  return thePrinter;
}

QCoro::Task<bool> printerSetup() {
  auto thread = currentThread();
  auto* dialog = new QPrintDialog(&printer(), dialogParent());
  dialog->setWindowTitle(QStringLiteral("Print Setup"));
  // open() would make the dialog window-modal to the frame and so freeze
  // every thread's child windows; only this thread's windows wait for it.
  dialog->setWindowModality(Qt::NonModal);
  if (thread) thread->pushSurface(dialog, [dialog](bool enabled) { dialog->setEnabled(enabled); });
  dialog->show();
  const int result = co_await finished(dialog);
  if (thread) thread->removeSurface(dialog);
  dialog->deleteLater();
  resumeThread(thread);
  co_return result == QDialog::Accepted;
}

}  // namespace runtime
