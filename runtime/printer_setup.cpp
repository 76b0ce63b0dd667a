/*
 * Holds the one printer and PDF flag that the reports share, and runs the dialog that changes
 * them. The dialog is filled from both, shown and awaited, and its choices are written back only
 * when it is accepted, so cancelling leaves the set-up as it was. The flag and the printer are
 * read together when the pages are printed, so they have to be changed together.
 */
#include "runtime/printer_setup.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "runtime/dialog_wait.h"
#include "runtime/thread.h"
#include "runtime/window_widgets.h"

namespace runtime {

const QString kKeepSetupText = QStringLiteral("&Use This Printer");
const QString kPdfFileDestination = QStringLiteral("PDF file (asked for when printing)");

namespace {

const QList<QPageSize::PageSizeId> kPaperSizes = {QPageSize::Letter, QPageSize::Legal, QPageSize::A4,
                                                  QPageSize::Executive, QPageSize::A5};

// The set-up dialog: a destination (the system's printers, or a PDF file),
// a paper size and an orientation. Nothing is printed here, and nothing in
// it runs a loop of its own: it is shown and awaited like every dialog.
class PrinterSetupDialog : public QDialog {
 public:
  explicit PrinterSetupDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Print Setup"));
    auto* form = new QFormLayout;
    destination_ = new QComboBox(this);
    destination_->addItems(QPrinterInfo::availablePrinterNames());
    // The PDF destination has to stay the last entry: showChoiceOf and keepChoiceIn recognise it
    // by its position, not by its text.
    destination_->addItem(kPdfFileDestination);
    form->addRow(QStringLiteral("&Printer:"), destination_);
    paper_ = new QComboBox(this);
    // The size's id travels with the entry as its data and is what the dialog searches for and
    // reads back, so the list can be reordered freely.
    for (QPageSize::PageSizeId id : kPaperSizes) paper_->addItem(QPageSize::name(id), int(id));
    form->addRow(QStringLiteral("Paper &size:"), paper_);
    // Both radio buttons have the dialog as their parent, which makes Qt uncheck one when the
    // other is checked.
    portrait_ = new QRadioButton(QStringLiteral("P&ortrait"), this);
    landscape_ = new QRadioButton(QStringLiteral("&Landscape"), this);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(portrait_);
    orientation->addWidget(landscape_);
    form->addRow(QStringLiteral("Orientation:"), orientation);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(kKeepSetupText);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
  }

  void showChoiceOf(const QPrinter& printer) {
    // A printer without a name is shown as the PDF destination, even when the flag is not set.
    const bool toFile = printerChoice().pdfFile || printer.printerName().isEmpty();
    const int index = toFile ? destination_->count() - 1 : destination_->findText(printer.printerName());
    // A printer that is no longer in the list gives -1, and the first entry is selected instead.
    destination_->setCurrentIndex(index < 0 ? 0 : index);
    const int paper = paper_->findData(int(printer.pageLayout().pageSize().id()));
    // A paper size outside the list is shown as the first one, Letter, and accepting the dialog
    // then sets Letter.
    paper_->setCurrentIndex(paper < 0 ? 0 : paper);
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? landscape_ : portrait_)->setChecked(true);
  }

  void keepChoiceIn(QPrinter& printer) const {
    printerChoice().pdfFile = destination_->currentIndex() == destination_->count() - 1;
    if (printerChoice().pdfFile) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString());  // asked for when the pages are printed
    } else {
      printer.setOutputFormat(QPrinter::NativeFormat);
      printer.setPrinterName(destination_->currentText());
    }
    printer.setPageSize(QPageSize(QPageSize::PageSizeId(paper_->currentData().toInt())));
    printer.setPageOrientation(landscape_->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
  }

 private:
  QComboBox* destination_;
  QComboBox* paper_;
  QRadioButton* portrait_;
  QRadioButton* landscape_;
};

}  // namespace

PrinterChoice& printerChoice() {
  static PrinterChoice choice;
  return choice;
}

// Made on the first call rather than at program start, because a QPrinter needs the application
// object to exist.
QPrinter& printer() {
  static QPrinter thePrinter(QPrinter::HighResolution);
  return thePrinter;
}

QCoro::Task<bool> printerSetup() {
  auto thread = currentThread();
  auto* dialog = new PrinterSetupDialog(dialogParent());
  dialog->showChoiceOf(printer());
  // open() would make the dialog window-modal to the frame and so freeze
  // every thread's child windows; only this thread's windows wait for it.
  dialog->setWindowModality(Qt::NonModal);
  // The callback keeps a plain pointer to the dialog, so the surface is removed again below before
  // the dialog is deleted. Without a current thread there is nothing to register with, and the
  // dialog is simply shown.
  if (thread) thread->pushSurface(dialog, [dialog](bool enabled) { dialog->setEnabled(enabled); });
  dialog->show();
  const int result = co_await finished(dialog);
  // The choices are read from the dialog's widgets, so this comes before its deletion.
  if (result == QDialog::Accepted) dialog->keepChoiceIn(printer());
  if (thread) thread->removeSurface(dialog);
  dialog->deleteLater();
  resumeThread(thread);
  co_return result == QDialog::Accepted;
}

}  // namespace runtime
