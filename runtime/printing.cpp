#include "runtime/printing.h"

#include <QDir>
#include <QMetaObject>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <coroutine>

#include "runtime/desktop.h"
#include "runtime/file_dialog.h"
#include "runtime/message_box.h"
#include "runtime/page_queue.h"
#include "runtime/printer_setup.h"
#include "runtime/thread.h"
#include "runtime/window_widgets.h"

namespace runtime {

namespace {

constexpr int kPagesPerTurn = 20;

// Lets the event loop run once before the coroutine goes on.
struct NextTurn {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) const {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
  }
  void await_resume() const noexcept {}
};

bool printsToFile(const QPrinter& printer) {
  return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

// A printer of this print job, set up as the chosen one, so that two reports
// may print at once.
void copySetup(const QPrinter& from, QPrinter& to) {
  to.setPrinterName(from.printerName());
  to.setOutputFormat(from.outputFormat());
  // A copy of its own: Qt's PDF writer frees the name's storage on going,
  // though the chosen printer's writer still holds it.
  const QString fileName = from.outputFileName();
  to.setOutputFileName(QString(fileName.constData(), fileName.size()));
  to.setPageLayout(from.pageLayout());
  to.setCopyCount(from.copyCount());
  to.setFullPage(true);  // the layouts are placed from the paper's edge
}

// Full-page mode: the device's origin is the paper's corner.
double thousandthsScale(QPrinter& printer) { return printer.resolution() / 1000.0; }

// `offer`: the system has no printer, so the user is asked first.
QCoro::Task<std::optional<QString>> askForPdfFile(QString documentName, bool offer) {
  if (offer) {
    auto asked = message(
        QStringLiteral("There is no printer on this system.\nSave the pages of the report as a PDF file instead?"),
        QStringLiteral("Print"), Icon::kExclamation, kYes | kNo, kYes);
    const int answer = co_await std::move(asked);
    if (answer != kYes) co_return std::nullopt;
  }
  OpenFileRequest request;
  request.title = QStringLiteral("Save the Report as a PDF File");
  request.filters = {{QStringLiteral("PDF Files"), QStringLiteral("*.PDF")}};
  request.fileName = QDir::current().absoluteFilePath(documentName + QStringLiteral(".pdf"));
  request.defaultSuffix = QStringLiteral("pdf");
  auto asked = askSaveFile(request);
  std::optional<QString> chosen = co_await std::move(asked);
  co_return chosen;
}

}  // namespace

QCoro::Task<bool> printPages(const PageQueue& pages, QString documentName) {
  auto thread = currentThread();
  QPrinter job(QPrinter::HighResolution);
  copySetup(printer(), job);
  job.setDocName(documentName);
  const bool pdfChosen = printerChoice().pdfFile;
  const bool noPrinter = !pdfChosen && QPrinterInfo::availablePrinterNames().isEmpty();
  if (!printsToFile(job) && (pdfChosen || noPrinter)) {
    auto asked = askForPdfFile(documentName, noPrinter);
    const std::optional<QString> file = co_await std::move(asked);
    resumeThread(thread);
    if (!file) co_return false;
    job.setOutputFormat(QPrinter::PdfFormat);
    job.setOutputFileName(*file);
  }

  showWaitCursor();
  QPainter painter;
  bool printed = painter.begin(&job);
  for (int page = 1; printed && page <= pages.count(); ++page) {
    if (page > 1 && !job.newPage()) printed = false;
    if (printed) paintPage(painter, pages.page(page), QPointF(0, 0), thousandthsScale(job));
    if (page % kPagesPerTurn == 0) {
      co_await NextTurn{};
      resumeThread(thread);
    }
  }
  if (painter.isActive() && !painter.end()) printed = false;
  restoreCursor();
  if (!printed) {
    // Every await here stands alone with its arguments made before it: GCC 12
    // destroys the temporaries of an await's own expression a second time
    // after the suspension (here a copy of the job's file name, corrupting
    // the heap).
    const QString where = job.outputFileName().isEmpty() ? job.printerName() : job.outputFileName();
    auto told = message(QStringLiteral("The report could not be printed on %1.").arg(where), QStringLiteral("Print"),
                        Icon::kExclamation);
    co_await std::move(told);
    resumeThread(thread);
  }
  co_return printed;
}

}  // namespace runtime
