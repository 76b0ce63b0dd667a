// zdb_bench: the storage engine against SQLite on the same contacts, in one
// run. Every workload runs on both stores several times, the stores taking
// turns, each run in a child process of its own; the table shows the median
// times, the ratio engine/SQLite, the peak memory of each side and the file
// sizes, the disk commits and file reads each store makes, and what the
// file protocol alone takes in the workloads it bounds.
//
//   zdb_bench [--contacts N] [--durable N] [--lookups N] [--changes N]
//             [--checked N] [--runs N] [--seed S] [--dir DIRECTORY]
//   zdb_bench --peaks [sizes]  only the two long transactions (W1, W5) on
//             every store: their times and peak memory, for larger sizes
//   zdb_bench --profile W1|W1s|W2|W3|W3s|W4|W5|W7 --dir DIRECTORY [sizes]
//             runs one workload on the engine alone, in this process (for
//             valgrind --tool=callgrind); W3 to W7 need the file of a W1 run
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_workload.h"
#include "bench/child_run.h"
#include "bench/engine_workloads.h"
#include "bench/protocol_floors.h"
#include "bench/sqlite_workloads.h"
#include "bench/system_calls.h"

namespace fs = std::filesystem;

namespace bench {
namespace {

struct Options {
  BenchSizes sizes;
  int runs = 5;
  std::string directory;
  std::string profile;  // a workload to run on the engine alone, in this process
  bool peaksOnly = false;  // W1 and W5 alone
};

// The names --profile takes, in the order of the workloads.
constexpr std::pair<const char*, Workload> kProfileNames[] = {
    {"W1", Workload::kBulkLoad}, {"W1s", Workload::kBulkLoadStream}, {"W2", Workload::kDurableAdds},
    {"W3", Workload::kKeyScan},  {"W3s", Workload::kKeyScanStream},  {"W4", Workload::kLookups},
    {"W5", Workload::kChanges},  {"W7", Workload::kCheckedChanges},
};

// The workloads in the order the tables show them.
constexpr Workload kTableOrder[] = {Workload::kBulkLoad, Workload::kBulkLoadStream, Workload::kDurableAdds,
                                    Workload::kKeyScan,  Workload::kKeyScanStream, Workload::kLookups,
                                    Workload::kChanges,  Workload::kCheckedChanges};

const char* storeName(Store store) {
  switch (store) {
    case Store::kEngine: return "engine";
    case Store::kSqliteJournal: return "SQLite rollback journal";
    case Store::kSqliteWal: return "SQLite WAL";
  }
  return "?";
}

const char* storeFolder(Store store) {
  switch (store) {
    case Store::kEngine: return "engine";
    case Store::kSqliteJournal: return "sqlite-journal";
    case Store::kSqliteWal: return "sqlite-wal";
  }
  return "?";
}

bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--peaks") {
      options.peaksOnly = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    char* end = nullptr;
    const unsigned long long number = std::strtoull(value, &end, 10);
    const bool isNumber = end != value && *end == '\0';
    if (arg == "--dir") {
      options.directory = value;
    } else if (arg == "--profile") {
      options.profile = value;
    } else if (!isNumber || number == 0 || number > 100000000ull) {
      return false;
    } else if (arg == "--contacts") {
      options.sizes.contacts = static_cast<std::uint32_t>(number);
    } else if (arg == "--durable") {
      options.sizes.durableAdds = static_cast<std::uint32_t>(number);
    } else if (arg == "--lookups") {
      options.sizes.lookups = static_cast<std::uint32_t>(number);
    } else if (arg == "--changes") {
      options.sizes.changes = static_cast<std::uint32_t>(number);
    } else if (arg == "--checked") {
      options.sizes.checkedChanges = static_cast<std::uint32_t>(number);
    } else if (arg == "--runs") {
      options.runs = static_cast<int>(std::min<unsigned long long>(number, 100));
    } else if (arg == "--seed") {
      options.sizes.seed = number;
    } else {
      return false;
    }
  }
  return true;
}

// One workload on the engine in this process, for a profiler: W1 and W2 start
// from an empty folder, the others need the names file a W1 run left there.
int profileEngine(const Options& options) {
  for (const auto& [name, workload] : kProfileNames) {
    if (options.profile != name) continue;
    if (options.directory.empty() || ::chdir(options.directory.c_str()) != 0) {
      std::fprintf(stderr, "--profile needs an existing --dir\n");
      return 2;
    }
    if (workload == Workload::kBulkLoad || workload == Workload::kBulkLoadStream ||
        workload == Workload::kDurableAdds)
      fs::remove("zorb.dat");
    const Outcome outcome = runEngine(workload, options.sizes);
    if (outcome.error[0] != '\0') {
      std::fprintf(stderr, "%s\n", outcome.error);
      return 1;
    }
    std::printf("%s: %.3f s, %llu rows, %llu disk commits\n", name, outcome.seconds,
                static_cast<unsigned long long>(outcome.rowsSeen),
                static_cast<unsigned long long>(outcome.diskCommits));
    return 0;
  }
  std::fprintf(stderr, "--profile takes W1, W1s, W2, W3, W3s, W4, W5 or W7\n");
  return 2;
}

Outcome runOn(Store store, Workload workload, const BenchSizes& sizes) {
  return store == Store::kEngine ? runEngine(workload, sizes) : runSqlite(workload, store, sizes);
}

struct Series {
  std::vector<Measurement> runs;

  template <typename F>
  double median(F value) const {
    std::vector<double> values;
    for (const Measurement& m : runs) values.push_back(value(m));
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }
  double seconds() const { return median([](const Measurement& m) { return m.outcome.seconds; }); }
  double peakMegabytes() const {
    return median([](const Measurement& m) { return static_cast<double>(m.peakKilobytes) / 1024; });
  }
  double fileMegabytes() const {
    return median([](const Measurement& m) { return static_cast<double>(m.outcome.fileBytes) / 1048576; });
  }
  double commits() const { return median([](const Measurement& m) { return double(m.outcome.diskCommits); }); }
  double reads() const { return median([](const Measurement& m) { return double(m.outcome.fileReads); }); }
};

class Bench {
 public:
  explicit Bench(const Options& options) : options_(options), root_(options.directory) {}

  bool run() {
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "loaded");
    if (options_.peaksOnly) return runPeaks();
    for (int run = 0; run < options_.runs; ++run) {
      std::fprintf(stderr, "run %d of %d\n", run + 1, options_.runs);
      for (Store store : turn(run)) {
        if (!measure(Workload::kBulkLoad, store, Start::kEmpty)) return false;
        if (run == 0) keepLoaded(store);
        if (store == Store::kEngine && !measure(Workload::kBulkLoadStream, store, Start::kEmpty)) return false;
      }
      for (Store store : turn(run))
        if (!measure(Workload::kDurableAdds, store, Start::kEmpty)) return false;
      for (Store store : turn(run)) {
        if (!measure(Workload::kKeyScan, store, Start::kLoaded)) return false;
        if (store == Store::kEngine && !measure(Workload::kKeyScanStream, store, Start::kLoaded)) return false;
      }
      for (Store store : turn(run))
        if (!measure(Workload::kLookups, store, Start::kLoaded)) return false;
      for (Store store : turn(run))
        if (!measure(Workload::kChanges, store, Start::kLoaded)) return false;
      for (Store store : turn(run))
        if (!measure(Workload::kCheckedChanges, store, Start::kLoaded)) return false;
      commitProbes_.push_back(diskCommitSeconds((root_ / "work").string()));
      cycleProbes_.push_back(operationCycleSeconds((root_ / "work").string()));
      readProbes_.push_back(pageReadSeconds((root_ / "work").string()));
    }
    commitSeconds_ = middleOf(commitProbes_);
    cycleSeconds_ = middleOf(cycleProbes_);
    readSeconds_ = middleOf(readProbes_);
    baseline_ = measureInChild(root_.string(), [] { return Outcome{}; });
    return checkAgreement();
  }

  void print() const;

 private:
  // The two workloads whose memory grows with the size of a transaction.
  bool runPeaks() {
    for (int run = 0; run < options_.runs; ++run) {
      std::fprintf(stderr, "run %d of %d\n", run + 1, options_.runs);
      for (Store store : turn(run)) {
        if (!measure(Workload::kBulkLoad, store, Start::kEmpty)) return false;
        if (run == 0) keepLoaded(store);
      }
      for (Store store : turn(run))
        if (!measure(Workload::kChanges, store, Start::kLoaded)) return false;
    }
    baseline_ = measureInChild(root_.string(), [] { return Outcome{}; });
    return checkAgreement();
  }

  enum class Start { kEmpty, kLoaded };

  static double middleOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  }

  // The order the stores take in a run: rotated, so that none always goes first.
  static std::vector<Store> turn(int run) {
    std::vector<Store> stores = {Store::kEngine, Store::kSqliteJournal, Store::kSqliteWal};
    std::rotate(stores.begin(), stores.begin() + run % 3, stores.end());
    return stores;
  }

  fs::path workFolder(Store store) const { return root_ / "work" / storeFolder(store); }
  fs::path loadedFolder(Store store) const { return root_ / "loaded" / storeFolder(store); }

  // Puts a copy's files on disk before a run: else the run's first disk
  // commit would write the whole copy, and time the copying.
  static void syncFolder(const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const int fd = ::open(entry.path().c_str(), O_RDONLY);
      if (fd < 0 || ::fsync(fd) != 0) std::fprintf(stderr, "could not sync %s\n", entry.path().c_str());
      if (fd >= 0) ::close(fd);
    }
  }

  void keepLoaded(Store store) {
    fs::remove_all(loadedFolder(store));
    fs::copy(workFolder(store), loadedFolder(store));
  }

  bool measure(Workload workload, Store store, Start start) {
    const fs::path folder = workFolder(store);
    fs::remove_all(folder);
    if (start == Start::kLoaded) {
      fs::copy(loadedFolder(store), folder);
      syncFolder(folder);
    } else {
      fs::create_directories(folder);
    }
    const BenchSizes sizes = options_.sizes;
    Measurement m = measureInChild(folder.string(), [&] { return runOn(store, workload, sizes); });
    if (m.outcome.error[0] != '\0') {
      std::fprintf(stderr, "%s, %s: %s\n", workloadName(workload), storeName(store), m.outcome.error);
      return false;
    }
    results_[{workload, store}].runs.push_back(m);
    return true;
  }

  // Both stores must have done the same work: the same rows written, read or
  // found, and the same fields in the rows read back.
  bool checkAgreement() const {
    bool agree = true;
    for (const auto& [key, series] : results_) {
      const Outcome& reference = results_.at({sqliteCounterpart(key.first), Store::kSqliteJournal}).runs.front().outcome;
      for (const Measurement& m : series.runs) {
        if (m.outcome.rowsSeen != reference.rowsSeen) {
          std::fprintf(stderr, "%s on the %s saw %llu rows, SQLite %llu\n", workloadName(key.first),
                       storeName(key.second), static_cast<unsigned long long>(m.outcome.rowsSeen),
                       static_cast<unsigned long long>(reference.rowsSeen));
          agree = false;
        } else if (m.outcome.checksum != reference.checksum) {
          std::fprintf(stderr, "%s on the %s read rows of checksum %016llx, SQLite %016llx\n",
                       workloadName(key.first), storeName(key.second),
                       static_cast<unsigned long long>(m.outcome.checksum),
                       static_cast<unsigned long long>(reference.checksum));
          agree = false;
        }
      }
    }
    return agree;
  }

  static const char* workloadName(Workload w) {
    switch (w) {
      case Workload::kBulkLoad: return "W1 bulk load, one transaction";
      case Workload::kBulkLoadStream: return "W1 bulk load, stream mode";
      case Workload::kDurableAdds: return "W2 durable adds";
      case Workload::kKeyScan: return "W3 key-order scan";
      case Workload::kKeyScanStream: return "W3 key-order scan, stream mode";
      case Workload::kLookups: return "W4 look-ups by last name";
      case Workload::kChanges: return "W5 changes in one transaction";
      case Workload::kCheckedChanges: return "W7 checked changes, a transaction each";
    }
    return "?";
  }

  void printTimeRows(Workload workload) const;
  void printCounts(const char* what, double (Series::*count)() const) const;
  void printProtocolFloors() const;
  void printBaseline() const;

  Options options_;
  fs::path root_;
  std::map<std::pair<Workload, Store>, Series> results_;
  std::vector<double> commitProbes_, cycleProbes_, readProbes_;
  double commitSeconds_ = 0;
  double cycleSeconds_ = 0;
  double readSeconds_ = 0;
  Measurement baseline_;
};

std::string formatSeconds(double s) {
  char text[32];
  if (s >= 1) std::snprintf(text, sizeof text, "%.2f s", s);
  else if (s >= 0.001) std::snprintf(text, sizeof text, "%.1f ms", s * 1000);
  else std::snprintf(text, sizeof text, "%.1f us", s * 1e6);
  return text;
}

void Bench::printTimeRows(Workload workload) const {
  const Series& engine = results_.at({workload, Store::kEngine});
  for (Store store : {Store::kSqliteJournal, Store::kSqliteWal}) {
    const Series& sqlite = results_.at({sqliteCounterpart(workload), store});
    std::printf("| %s | %s | %s | %s | %.2f | %.1f MB | %.1f MB | %.2f |\n", workloadName(workload),
                storeName(store), formatSeconds(engine.seconds()).c_str(), formatSeconds(sqlite.seconds()).c_str(),
                engine.seconds() / sqlite.seconds(), engine.peakMegabytes(), sqlite.peakMegabytes(),
                engine.peakMegabytes() / sqlite.peakMegabytes());
  }
}

void Bench::printCounts(const char* what, double (Series::*count)() const) const {
  std::printf("\n%s in each workload's measured part (median):\n\n", what);
  std::printf("| workload | engine | SQLite rollback journal | SQLite WAL |\n|---|---|---|---|\n");
  for (Workload w : kTableOrder) {
    const Workload sqliteWorkload = sqliteCounterpart(w);
    std::printf("| %s | %.0f | %.0f | %.0f |\n", workloadName(w), (results_.at({w, Store::kEngine}).*count)(),
                (results_.at({sqliteWorkload, Store::kSqliteJournal}).*count)(),
                (results_.at({sqliteWorkload, Store::kSqliteWal}).*count)());
  }
}

// The time the file protocol takes in a workload before any work (its disk
// commits; or each operation's lock cycle and the pages the cache rule makes
// it read again), against SQLite's whole run: where it is the larger, no
// speed of the engine's own brings the ratio to 1.
void Bench::printProtocolFloors() const {
  std::printf("\nWhat the file protocol alone takes, against SQLite's whole workload (here one disk commit takes %s; "
              "one operation's header lock, header read and unlock %s; one page read from the system's cache %s):\n\n",
              formatSeconds(commitSeconds_).c_str(), formatSeconds(cycleSeconds_).c_str(),
              formatSeconds(readSeconds_).c_str());
  std::printf("| workload | the protocol makes | its time | SQLite rollback journal | SQLite WAL |\n|---|---|---|---|---|\n");
  auto row = [&](Workload w, const std::string& what, double seconds) {
    const Workload sqliteWorkload = sqliteCounterpart(w);
    std::printf("| %s | %s | %s | %s | %s |\n", workloadName(w), what.c_str(), formatSeconds(seconds).c_str(),
                formatSeconds(results_.at({sqliteWorkload, Store::kSqliteJournal}).seconds()).c_str(),
                formatSeconds(results_.at({sqliteWorkload, Store::kSqliteWal}).seconds()).c_str());
  };
  for (Workload w : {Workload::kBulkLoadStream, Workload::kDurableAdds, Workload::kCheckedChanges}) {
    const double commits = results_.at({w, Store::kEngine}).commits();
    row(w, std::to_string(static_cast<long long>(commits)) + " disk commits", commits * commitSeconds_);
  }
  // Each operation reads the header once; every other read is a page's.
  auto operationsRow = [&](Workload w, double operations) {
    const double pageReads = std::max(0.0, results_.at({w, Store::kEngine}).reads() - operations);
    row(w,
        std::to_string(static_cast<long long>(operations)) + " operations, " +
            std::to_string(static_cast<long long>(pageReads)) + " page reads",
        operations * cycleSeconds_ + pageReads * readSeconds_);
  };
  // A scan reads each row with one operation, and one more finds the end.
  const Series& scan = results_.at({Workload::kKeyScan, Store::kEngine});
  operationsRow(Workload::kKeyScan, static_cast<double>(scan.runs.front().outcome.rowsSeen + 1));
  operationsRow(Workload::kLookups, options_.sizes.lookups);
}

void Bench::print() const {
  const BenchSizes& s = options_.sizes;
  std::printf("%u contacts (seed %llu), %u durable adds, %u look-ups, %u changes, %u checked changes; "
              "median of %d runs\n\n",
              s.contacts, static_cast<unsigned long long>(s.seed), s.durableAdds, s.lookups, s.changes,
              s.checkedChanges, options_.runs);
  std::printf("| workload | SQLite set-up | engine | SQLite | engine/SQLite | engine peak | SQLite peak | peak ratio |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  if (options_.peaksOnly) {
    for (Workload w : {Workload::kBulkLoad, Workload::kChanges}) printTimeRows(w);
    printBaseline();
    return;
  }
  for (Workload w : kTableOrder) printTimeRows(w);
  const Series& engineLoad = results_.at({Workload::kBulkLoad, Store::kEngine});
  for (Store store : {Store::kSqliteJournal, Store::kSqliteWal}) {
    const Series& sqlite = results_.at({Workload::kBulkLoad, store});
    std::printf("| W6 file size after W1 | %s | %.1f MB | %.1f MB | %.2f | | | |\n", storeName(store),
                engineLoad.fileMegabytes(), sqlite.fileMegabytes(), engineLoad.fileMegabytes() / sqlite.fileMegabytes());
  }

  std::printf("\nDisk commits per durable add (W2), against the time of one 4 KiB write + fdatasync here (%s):\n\n",
              formatSeconds(commitSeconds_).c_str());
  std::printf("| store | commits per add | bound per add | measured per add | measured/bound |\n");
  std::printf("|---|---|---|---|---|\n");
  for (Store store : {Store::kEngine, Store::kSqliteJournal, Store::kSqliteWal}) {
    const Series& series = results_.at({Workload::kDurableAdds, store});
    const double perAdd = series.commits() / s.durableAdds;
    const double bound = perAdd * commitSeconds_;
    const double measured = series.seconds() / s.durableAdds;
    std::printf("| %s | %.2f | %s | %s | %.2f |\n", storeName(store), perAdd, formatSeconds(bound).c_str(),
                formatSeconds(measured).c_str(), bound > 0 ? measured / bound : 0.0);
  }
  printCounts("Disk commits", &Series::commits);
  printCounts("File reads (pread calls)", &Series::reads);
  printProtocolFloors();
  printBaseline();
}

void Bench::printBaseline() const {
  std::printf("\nPeak memory is each child's ru_maxrss; a child that does nothing peaks at %.1f MB.\n",
              static_cast<double>(baseline_.peakKilobytes) / 1024);
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  bench::Options options;
  if (!bench::parseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: zdb_bench [--contacts N] [--durable N] [--lookups N] [--changes N] [--checked N] [--runs N] "
                 "[--seed S] [--dir DIRECTORY] [--peaks] [--profile W1|W1s|W2|W3|W3s|W4|W5|W7]\n");
    return 2;
  }
  if (!options.profile.empty()) return bench::profileEngine(options);
  const bool ownDirectory = options.directory.empty();
  if (ownDirectory) {
    // Not /tmp, which may live in memory: the durable workloads need a real disk.
    char pattern[] = "/var/tmp/zdb_bench.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
      std::perror("mkdtemp");
      return 1;
    }
    options.directory = pattern;
  }
  bench::Bench bench(options);
  const bool ok = bench.run();
  if (ok) bench.print();
  std::error_code ignored;
  fs::remove_all(fs::path(options.directory) / "work", ignored);
  fs::remove_all(fs::path(options.directory) / "loaded", ignored);
  if (ownDirectory) fs::remove(options.directory, ignored);
  return ok ? 0 : 1;
}
