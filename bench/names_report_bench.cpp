// The names list over a contact file made by the sample generator: the time
// from starting the report to its first page shown in the preview and to its
// last, the process's peak memory, and the longest the event loop stayed
// away while the progress window scanned (the largest gap between two ticks
// of a 1 ms timer: no window event can be handled sooner than that). Beside
// them, the engine's own key-order scan of the same file, read to its end;
// last, the time to print every page to a PDF file.
//
//   zorbindex-sample DIR 100000 && names_report_bench DIR
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

#include "data/zorb.h"
#include "reports/names.h"
#include "reports/report_preview.h"
#include "runtime/call_state.h"
#include "runtime/control.h"
#include "runtime/page_picture.h"
#include "runtime/printer_setup.h"
#include "runtime/thread.h"
#include "runtime/window.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"

namespace {

using namespace reports::preview;

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

runtime::Window* openWindow(const std::string& label) {
  for (runtime::Window* window : runtime::Window::openWindows())
    if (window->definition().label == label) return window;
  return nullptr;
}

void runUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Returns the records read and the milliseconds taken.
std::pair<long, double> keyOrderScan() {
  QElapsedTimer clock;
  clock.start();
  statements::Open(data::zorb, 0x42);
  if (zdb::lastErrorCode() != 0) return {-1, 0};
  statements::SetKey(data::zorb, data::ZOR_KEY_LAST_NAME);
  long records = 0;
  for (statements::Next(data::zorb); zdb::lastErrorCode() == 0; statements::Next(data::zorb)) ++records;
  statements::Close(data::zorb);
  return {records, clock.nsecsElapsed() / 1e6};
}

// The page the preview's single page picture shows, painted now.
void paintShownPage(runtime::Window& preview) {
  preview.control(kSinglePicture)->widget()->grab();
}

QCoro::Task<void> runNames(bool* done) {
  co_await NAMES();
  *done = true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2 || !QDir(argv[1]).exists(QStringLiteral("zorb.dat"))) {
    std::fprintf(stderr, "usage: names_report_bench DIR (a folder filled by zorbindex-sample)\n");
    return 2;
  }
  QDir::setCurrent(argv[1]);

  const auto [records, scanMs] = keyOrderScan();
  if (records < 0) {
    std::fprintf(stderr, "zorb.dat cannot be opened\n");
    return 1;
  }
  const double memoryBefore = peakMegabytes();

  QElapsedTimer clock;
  QElapsedTimer sinceTick;
  qint64 longestGapNs = 0;
  bool scanning = false;
  QTimer ticks;
  ticks.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    const bool progressOpen = openWindow("NAMES$PROGRESSWINDOW") != nullptr;
    if (scanning && progressOpen) longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
    scanning = progressOpen;
    sinceTick.restart();
  });
  ticks.start(1);

  bool done = false;
  clock.start();
  sinceTick.start();
  runtime::start([&done] { return runNames(&done); });
  runUntil([] { return openWindow("REPORTPREVIEW$PREVIEWWINDOW") != nullptr; });
  runtime::Window& preview = *openWindow("REPORTPREVIEW$PREVIEWWINDOW");
  QCoreApplication::processEvents();
  paintShownPage(preview);
  const double firstPageMs = clock.nsecsElapsed() / 1e6;
  ticks.stop();

  // The last page through the jump window, as a user goes there.
  preview.menuItem(kJump)->trigger();
  runUntil([] { return openWindow("REPORTPREVIEW$JUMPWINDOW") != nullptr; });
  runtime::Window& jump = *openWindow("REPORTPREVIEW$JUMPWINDOW");
  auto* spin = static_cast<QSpinBox*>(jump.control(kJumpSpin)->widget());
  spin->setValue(spin->maximum());
  const int pages = spin->maximum();
  static_cast<QAbstractButton*>(jump.control(kJumpOk)->widget())->click();
  runUntil([] { return openWindow("REPORTPREVIEW$JUMPWINDOW") == nullptr; });
  QCoreApplication::processEvents();
  paintShownPage(preview);
  const double lastPageMs = clock.nsecsElapsed() / 1e6;
  const double previewPeak = peakMegabytes();

  // Then every page printed to a PDF file, as the printer set-up's PDF
  // destination does.
  QTemporaryDir printDirectory;
  runtime::printer().setOutputFormat(QPrinter::PdfFormat);
  runtime::printer().setOutputFileName(printDirectory.filePath(QStringLiteral("names.pdf")));
  runtime::printer().setPageSize(QPageSize(QPageSize::Letter));
  QElapsedTimer printing;
  printing.start();
  preview.menuItem(kPrint)->trigger();
  runUntil([&done] { return done; });
  const double printMs = printing.nsecsElapsed() / 1e6;
  const double pdfMegabytes = QFileInfo(runtime::printer().outputFileName()).size() / 1e6;

  std::printf("contacts: %ld, pages: %d\n", records, pages);
  std::printf("engine key-order scan to the end: %.1f ms\n", scanMs);
  std::printf("report to its first preview page: %.1f ms (%.2fx the scan)\n", firstPageMs, firstPageMs / scanMs);
  std::printf("report to its last preview page:  %.1f ms (%.2fx the scan)\n", lastPageMs, lastPageMs / scanMs);
  std::printf("peak memory: %.1f MB to the last preview page, %.1f MB after printing (%.1f MB before the report)\n",
              previewPeak, peakMegabytes(), memoryBefore);
  std::printf("longest gap between two event-loop turns while scanning: %.1f ms\n", longestGapNs / 1e6);
  std::printf("all pages printed to a PDF file: %.1f ms (%.1f MB)\n", printMs, pdfMegabytes);
  return 0;
}
