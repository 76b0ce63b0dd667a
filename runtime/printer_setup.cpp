#include "runtime/printer_setup.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QPrinter>

#include "runtime/dialog_wait.h"
#include "runtime/thread.h"
#include "runtime/window_widgets.h"

namespace runtime {

const QString kKeepSetupText = QStringLiteral("&Use This Printer");

QPrinter& printer() {
  static QPrinter thePrinter(QPrinter::HighResolution);
  return thePrinter;
}

QCoro::Task<bool> printerSetup() {
  auto thread = currentThread();
  auto* dialog = new QPrintDialog(&printer(), dialogParent());
  dialog->setWindowTitle(QStringLiteral("Print Setup"));
  // Nothing is printed here: the dialog only chooses the printer and its
  // page for the reports' later printing, and its button says so. Page
  // ranges belong to a print job, not to the set-up.
  dialog->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
    if (QPushButton* keep = buttons->button(QDialogButtonBox::Ok)) keep->setText(kKeepSetupText);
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
