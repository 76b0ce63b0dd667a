// Opening the names browse and paging through it, on contact files of the
// sizes given (default 1,000 and 1,000,000). The files are filled through the
// statements in stream mode in a temporary directory. Prints, per size, the
// median and the fastest time to the first page over nine openings, the mean
// time of a page down, and the ratios of the first-page times of the last and
// the first file. A warm-up run on a small file comes first.
//
//   browse_names_bench [contacts...]
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "browse/browse_names.h"
#include "data/zorb.h"
#include "runtime/list_control.h"
#include "runtime/list_events.h"
#include "runtime/thread.h"
#include "runtime/window.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPagesDown = 50;
constexpr int kOpenings = 9;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool check(const char* step) {
  if (zdb::lastErrorCode() == 0) return true;
  std::fprintf(stderr, "%s failed: %d %s\n", step, zdb::lastErrorCode(), std::string(zdb::lastErrorText()).c_str());
  return false;
}

// Last names in no particular order, so that the key gets real inserts.
std::string lastName(long n) {
  static const char* const kStems[] = {"Adams", "Baker", "Clark", "Davis", "Evans", "Frank", "Green", "Hall",
                                       "Irwin", "Jones", "King",  "Lewis", "Moore", "Nash",  "Owens", "Parker"};
  const unsigned long mixed = static_cast<unsigned long>(n) * 2654435761ul % 1000003ul;
  return std::string(kStems[mixed % 16]) + std::to_string(mixed);
}

bool fillContacts(long count) {
  statements::Create(data::zorb);
  if (!check("Create")) return false;
  statements::Open(data::zorb, 0x42);
  if (!check("Open")) return false;
  statements::Stream(data::zorb);
  for (long n = 0; n < count; ++n) {
    data::clearRecord(data::zorb);
    data::ZOR_LAST_NAME.set(lastName(n));
    data::ZOR_FIRST_NAME.set("First");
    data::ZOR_TELEPHONE.set("555-0100");
    statements::Add(data::zorb);
    if (!check("Add")) return false;
  }
  statements::Flush(data::zorb);
  statements::Close(data::zorb);
  return check("Close");
}

runtime::Window* namesBrowse() {
  for (runtime::Window* window : runtime::Window::openWindows())
    if (window->definition().label == "BROWSE_NAMES$BROWSEWINDOW") return window;
  return nullptr;
}

void runUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct Timing {
  long contacts;
  double fillSeconds;
  double firstPageMs;     // median
  double firstPageMinMs;  // fastest
  double pageDownMs;
};

// Opens the names browse and waits for its first page; pages down through
// up to kPagesDown pages when `pageDownMs` is given; closes it again.
double openBrowse(double* pageDownMs) {
  const Clock::time_point openStart = Clock::now();
  runtime::start(BROWSE_NAMES);
  runtime::ListControl* names = nullptr;
  runUntil([&] {
    runtime::Window* window = namesBrowse();
    names = window ? runtime::listControl(*window, browse_names::kNamesList) : nullptr;
    return names && names->page() && names->page()->rowCount() > 0;
  });
  const double firstPageMs = millisecondsSince(openStart);

  runtime::Window* window = namesBrowse();
  if (pageDownMs) {
    // Page by page until the end of the order shows (the thumb at 100).
    const Clock::time_point pagingStart = Clock::now();
    int pages = 0;
    while (pages < kPagesDown && names->thumb() != 100) {
      const std::string top = names->page()->row(1)->position;
      window->post(runtime::event::kPageDown, browse_names::kNamesList);
      runUntil([&] { return names->thumb() == 100 || names->page()->row(1)->position != top; });
      ++pages;
    }
    *pageDownMs = pages > 0 ? millisecondsSince(pagingStart) / pages : 0;
  }
  window->post(runtime::event::kCloseWindow);
  runUntil([] { return namesBrowse() == nullptr; });
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  return firstPageMs;
}

bool measure(long contacts, Timing& timing) {
  QTemporaryDir directory;
  const QString previous = QDir::currentPath();
  QDir::setCurrent(directory.path());
  timing.contacts = contacts;

  const Clock::time_point fillStart = Clock::now();
  if (!fillContacts(contacts)) return false;
  timing.fillSeconds = millisecondsSince(fillStart) / 1000.0;

  // Each opening reads the file afresh (the last user's close drops the
  // engine's cache); the median keeps one slow run out of the figure.
  std::vector<double> firstPages;
  firstPages.push_back(openBrowse(&timing.pageDownMs));
  for (int run = 1; run < kOpenings; ++run) firstPages.push_back(openBrowse(nullptr));
  std::sort(firstPages.begin(), firstPages.end());
  timing.firstPageMs = firstPages[firstPages.size() / 2];
  timing.firstPageMinMs = firstPages.front();

  QDir::setCurrent(previous);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {1000, 1000000};

  // The first window of the process pays for fonts and styles once: a
  // warm-up run keeps that out of the first measurement.
  Timing warmUp{};
  if (!measure(10, warmUp)) return 1;

  std::vector<Timing> timings;
  for (long contacts : sizes) {
    Timing timing{};
    if (!measure(contacts, timing)) return 1;
    std::printf("%9ld contacts: filled in %.1f s, first page %.2f ms (fastest %.2f ms), page down %.3f ms\n",
                timing.contacts, timing.fillSeconds, timing.firstPageMs, timing.firstPageMinMs, timing.pageDownMs);
    std::fflush(stdout);
    timings.push_back(timing);
  }
  if (timings.size() > 1)
    std::printf("first page, last / first file: %.2f (fastest: %.2f)\n", timings.back().firstPageMs / timings.front().firstPageMs,
                timings.back().firstPageMinMs / timings.front().firstPageMinMs);
  return 0;
}
