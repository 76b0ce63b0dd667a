// Opening a browse and paging through it, on files of the sizes given
// (default 1,000 and 1,000,000 records): the names browse over contacts, the
// appointments browse over appointments and the special-days lookup list
// over special days. Prints, per browse and size, the median and the fastest
// time to the first page over nine openings, the mean time of a page down,
// and the ratios of the first-page times of the last and the first file. A
// warm-up run on a small file comes first.
//
// The files are filled through the statements in stream mode: the contacts
// with made-up names, the appointments and special days from the sample
// phone book. With --data DIR they are kept in DIR, one folder per browse and
// size, and a later run reuses them (a million records take a while to
// write); without it they go to a temporary folder removed at the end.
//
//   browse_bench [--data DIR] [--browse BROWSE_NAMES|BROWSE_TM|SDAY_BROWSE]... [records...]
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "browse/browse_names.h"
#include "browse/browse_tm.h"
#include "browse/sday_browse.h"
#include "data/assoc.h"
#include "data/specials_days.h"
#include "data/zorb.h"
#include "runtime/call_state.h"
#include "runtime/list_control.h"
#include "runtime/list_events.h"
#include "runtime/thread.h"
#include "runtime/window.h"
#include "tools/sample/sample_fill.h"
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

void putContact(long n) {
  data::clearRecord(data::zorb);
  data::ZOR_LAST_NAME.set(lastName(n));
  data::ZOR_FIRST_NAME.set("First");
  data::ZOR_TELEPHONE.set("555-0100");
}

// The sample phone book with enough contacts for `records` appointments.
void putAppointment(long n, long records) {
  const sample::SampleContent content(static_cast<std::uint32_t>(records * 2 / 3 + 1), 1);
  sample::putAppointment(content.appointment(static_cast<std::uint32_t>(n)));
}

// ... and for `records` special days.
void putSpecialDay(long n, long records) {
  const sample::SampleContent content(static_cast<std::uint32_t>(records * 2), 1);
  sample::putSpecialDay(content.specialDay(static_cast<std::uint32_t>(n)));
}

struct BrowseCase {
  const char* name;
  runtime::Procedure procedure;
  std::int32_t request;  // the lookup list is called for selection
  std::string label;
  int list;
  data::DataFile* file;
  void (*put)(long n, long records);
};

const std::vector<BrowseCase>& browseCases() {
  static const std::vector<BrowseCase> cases = {
      {"BROWSE_NAMES", BROWSE_NAMES, 0, "BROWSE_NAMES$BROWSEWINDOW", browse_names::kNamesList, &data::zorb,
       [](long n, long) { putContact(n); }},
      {"BROWSE_TM", BROWSE_TM, 0, "BROWSE_TM$BROWSEWINDOW", browse_tm::kList, &data::ASSOC, putAppointment},
      {"SDAY_BROWSE", SDAY_BROWSE, call::kSelect, "SDAY_BROWSE$BROWSEWINDOW", sday_browse::kList,
       &data::Specials_Days, putSpecialDay},
  };
  return cases;
}

bool fill(const BrowseCase& browse, long records) {
  data::DataFile& file = *browse.file;
  statements::Create(file);
  if (!check("Create")) return false;
  statements::Open(file, 0x42);
  if (!check("Open")) return false;
  statements::Stream(file);
  for (long n = 0; n < records; ++n) {
    browse.put(n, records);
    statements::Add(file);
    if (!check("Add")) return false;
  }
  statements::Flush(file);
  statements::Close(file);
  return check("Close");
}

// The folder holding the case's file: filled now, or kept from an earlier
// run. A folder is renamed into place only once its file is complete.
bool prepareFolder(const QString& data, const BrowseCase& browse, long records, QString& folder, double& fillSeconds) {
  folder = QStringLiteral("%1/%2-%3").arg(data, browse.name).arg(records);
  fillSeconds = 0;
  if (QDir(folder).exists()) return true;
  const QString partial = folder + ".partial";
  QDir(partial).removeRecursively();
  if (!QDir().mkpath(partial) || !QDir::setCurrent(partial)) return false;
  const Clock::time_point fillStart = Clock::now();
  const bool filled = fill(browse, records);
  fillSeconds = millisecondsSince(fillStart) / 1000.0;
  QDir::setCurrent(data);
  return filled && QDir().rename(partial, folder);
}

runtime::Window* openBrowse(const BrowseCase& browse) {
  for (runtime::Window* window : runtime::Window::openWindows())
    if (window->definition().label == browse.label) return window;
  return nullptr;
}

void runUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct Timing {
  long records;
  double fillSeconds;     // 0: the file was kept from an earlier run
  double firstPageMs;     // median
  double firstPageMinMs;  // fastest
  double pageDownMs;
};

// Opens the browse and waits for its first page; pages down through up to
// kPagesDown pages when `pageDownMs` is given; closes it again.
double openAndPage(const BrowseCase& browse, double* pageDownMs) {
  const Clock::time_point openStart = Clock::now();
  CallRequest = browse.request;
  runtime::start(browse.procedure);
  runtime::ListControl* list = nullptr;
  runUntil([&] {
    runtime::Window* window = openBrowse(browse);
    list = window ? runtime::listControl(*window, browse.list) : nullptr;
    return list && list->page() && list->page()->rowCount() > 0;
  });
  const double firstPageMs = millisecondsSince(openStart);

  runtime::Window* window = openBrowse(browse);
  if (pageDownMs) {
    // Page by page until the end of the order shows (the thumb at 100).
    const Clock::time_point pagingStart = Clock::now();
    int pages = 0;
    while (pages < kPagesDown && list->thumb() != 100) {
      const std::string top = list->page()->row(1)->position;
      window->post(runtime::event::kPageDown, browse.list);
      runUntil([&] { return list->thumb() == 100 || list->page()->row(1)->position != top; });
      ++pages;
    }
    *pageDownMs = pages > 0 ? millisecondsSince(pagingStart) / pages : 0;
  }
  window->post(runtime::event::kCloseWindow);
  runUntil([&] { return openBrowse(browse) == nullptr; });
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  return firstPageMs;
}

bool measure(const QString& data, const BrowseCase& browse, long records, Timing& timing) {
  const QString previous = QDir::currentPath();
  timing.records = records;
  QString folder;
  if (!prepareFolder(data, browse, records, folder, timing.fillSeconds)) return false;
  QDir::setCurrent(folder);

  // Each opening reads the file afresh (the last user's close drops the
  // engine's cache); the median keeps one slow run out of the figure.
  std::vector<double> firstPages;
  firstPages.push_back(openAndPage(browse, &timing.pageDownMs));
  for (int run = 1; run < kOpenings; ++run) firstPages.push_back(openAndPage(browse, nullptr));
  std::sort(firstPages.begin(), firstPages.end());
  timing.firstPageMs = firstPages[firstPages.size() / 2];
  timing.firstPageMinMs = firstPages.front();

  QDir::setCurrent(previous);
  return true;
}

int usage() {
  std::fprintf(stderr, "usage: browse_bench [--data DIR] [--browse BROWSE_NAMES|BROWSE_TM|SDAY_BROWSE]... [records...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  QString data;
  std::vector<const BrowseCase*> chosen;
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      data = QDir(QString::fromLocal8Bit(argv[++i])).absolutePath();
    } else if (std::strcmp(argv[i], "--browse") == 0 && i + 1 < argc) {
      const char* name = argv[++i];
      auto it = std::find_if(browseCases().begin(), browseCases().end(),
                             [name](const BrowseCase& c) { return std::strcmp(c.name, name) == 0; });
      if (it == browseCases().end()) return usage();
      chosen.push_back(&*it);
    } else if (const long size = std::atol(argv[i]); size > 0) {
      sizes.push_back(size);
    } else {
      return usage();
    }
  }
  if (sizes.empty()) sizes = {1000, 1000000};
  if (chosen.empty())
    for (const BrowseCase& browse : browseCases()) chosen.push_back(&browse);
  QTemporaryDir temporary;
  if (data.isEmpty()) data = temporary.path();
  if (!QDir().mkpath(data)) return usage();

  // The first window of the process pays for fonts and styles once: a
  // warm-up run keeps that out of the first measurement.
  QTemporaryDir warmUpData;
  Timing warmUp{};
  if (!measure(warmUpData.path(), *chosen.front(), 10, warmUp)) return 1;

  for (const BrowseCase* browse : chosen) {
    std::vector<Timing> timings;
    for (long records : sizes) {
      Timing timing{};
      if (!measure(data, *browse, records, timing)) return 1;
      char filled[32] = "file kept";
      if (timing.fillSeconds > 0) std::snprintf(filled, sizeof filled, "filled in %.2f s", timing.fillSeconds);
      std::printf("%-12s %9ld records: %s, first page %.2f ms (fastest %.2f ms), page down %.3f ms\n", browse->name,
                  timing.records, filled, timing.firstPageMs, timing.firstPageMinMs, timing.pageDownMs);
      std::fflush(stdout);
      timings.push_back(timing);
    }
    if (timings.size() > 1)
      std::printf("%-12s first page, last / first file: %.2f (fastest: %.2f)\n", browse->name,
                  timings.back().firstPageMs / timings.front().firstPageMs,
                  timings.back().firstPageMinMs / timings.front().firstPageMinMs);
  }
  return 0;
}
