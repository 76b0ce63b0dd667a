// contacts_bench: importing contacts as zorbindex-contacts does (parsing the
// vCard or CSV text, checking every field, adding in batches of 20,000, or
// --batch B, each under a transaction over the names and relations files)
// against two bulk loads by the engine: of as many contact rows (every
// contact under one transaction, the W1 of zdb_bench), and of exactly the
// rows the import writes (its contacts and relation records, one transaction
// per file). The contacts are the sample phone book's, exported once before
// the runs (and once more without their dates, so that the import writes no
// relation records either); each run is a child process in an empty folder.
//
//   contacts_bench [--contacts N] [--runs R] [--seed S] [--batch B]
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_workload.h"
#include "bench/child_run.h"
#include "bench/engine_workloads.h"
#include "bench/stopwatch.h"
#include "data/relations.h"
#include "data/zorb.h"
#include "tools/contacts/contact_csv.h"
#include "tools/contacts/contact_records.h"
#include "tools/contacts/contact_transfer.h"
#include "tools/sample/sample_fill.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"

namespace {

namespace fs = std::filesystem;
using bench::Measurement;
using bench::Outcome;

enum class Load { kBulkLoad, kBulkLoadImportRows, kImportVCard, kImportCsv, kImportCsvNoDates };

std::string loadName(Load load, std::size_t batchSize) {
  const std::string batches = ", batches of " + std::to_string(batchSize);
  switch (load) {
    case Load::kBulkLoad: return "engine bulk load of the contact rows, one transaction";
    case Load::kBulkLoadImportRows: return "engine bulk load of the rows the import writes, one transaction a file";
    case Load::kImportVCard: return "import from vCard" + batches;
    case Load::kImportCsv: return "import from CSV" + batches;
    case Load::kImportCsvNoDates: return "import from CSV without the dates" + batches;
  }
  return "";
}

struct Options {
  bench::BenchSizes sizes;
  int runs = 5;
  contacts::AddOptions add;
};

bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const unsigned long long value = std::strtoull(argv[i + 1], nullptr, 10);
    if (name == "--contacts" && value > 0) options.sizes.contacts = static_cast<std::uint32_t>(value);
    else if (name == "--runs" && value > 0) options.runs = static_cast<int>(value);
    else if (name == "--seed") options.sizes.seed = value;
    else if (name == "--batch" && value > 0) options.add.batchSize = value;
    else return false;
  }
  return argc % 2 == 1;
}

Outcome importText(const std::string& text, contacts::Format format, const Options& options) {
  const std::uint32_t expected = options.sizes.contacts;
  Outcome outcome;
  std::ostringstream out, errors;
  const contacts::ImportRequest request{format, "bench", false, options.add};
  bench::Stopwatch watch(outcome);
  const int code = contacts::importContacts(text, ".", request, out, errors);
  watch.stop();
  if (code != 0) bench::fail(outcome, "the import failed: " + errors.str());
  if (out.str().find("added " + std::to_string(expected) + " contacts") != 0) bench::fail(outcome, out.str());
  unsigned long long relations = 0;  // "added N contacts (R relation records ..."
  const std::size_t open = out.str().find('(');
  if (open != std::string::npos) relations = std::strtoull(out.str().c_str() + open + 1, nullptr, 10);
  outcome.rowsSeen = expected + relations;
  return outcome;
}

// The records the import would add, converted and checked before the clock
// starts: what the bulk load of the import's rows writes.
std::vector<contacts::ContactRecords> importRecords(const std::string& csv) {
  std::vector<contacts::ContactRecords> records;
  for (contacts::ReadContact& read : contacts::readCsv(csv).contacts) {
    if (contacts::putContactRecord(read.contact).empty()) records.push_back(contacts::keptRecords(read.contact));
  }
  return records;
}

bool engineSucceeded(Outcome& outcome, const char* statement, const data::DataFile& file) {
  if (zdb::lastErrorCode() == 0) return true;
  bench::fail(outcome, std::string(statement) + " " + file.fileName + " failed with " +
                           std::to_string(zdb::lastErrorCode()) + " " + std::string(zdb::lastErrorText()));
  return false;
}

// Every contact row under one transaction on the names file, then every
// relation record under one on the relations file, as W1 loads one file.
Outcome bulkLoadImportRows(const std::string& csv) {
  const std::vector<contacts::ContactRecords> records = importRecords(csv);
  Outcome outcome;
  bench::Stopwatch watch(outcome);
  const auto load = [&](data::DataFile& file, const std::function<bool(const contacts::ContactRecords&)>& put) {
    statements::Create(file);
    if (!engineSucceeded(outcome, "Create", file)) return false;
    statements::Open(file, 0x42);  // the program's open mode
    if (!engineSucceeded(outcome, "Open", file)) return false;
    statements::Logout(1, file);
    if (!engineSucceeded(outcome, "Logout", file)) return false;
    for (const contacts::ContactRecords& contact : records) {
      if (!put(contact)) continue;
      statements::Add(file);
      if (!engineSucceeded(outcome, "Add", file)) return false;
      ++outcome.rowsSeen;
    }
    statements::Commit();
    if (!engineSucceeded(outcome, "Commit", file)) return false;
    statements::Close(file);
    return engineSucceeded(outcome, "Close", file);
  };
  if (!load(data::zorb, [](const contacts::ContactRecords& contact) {
        contacts::restoreRecords(contact);
        return true;
      })) {
    return outcome;
  }
  load(data::RELATIONS, [](const contacts::ContactRecords& contact) {
    if (!contact.hasRelationDates()) return false;
    contacts::restoreRecords(contact);  // the relation record takes its names from the names record
    contacts::putRelationRecord(contact);
    return true;
  });
  watch.stop();
  return outcome;
}

std::string withoutDates(const std::string& csv) {
  std::string text;
  contacts::appendCsvHeader(text);
  for (contacts::ReadContact& read : contacts::readCsv(csv).contacts) {
    read.contact.birthday = read.contact.anniversary = 0;
    contacts::appendCsvRow(text, read.contact);
  }
  return text;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string shownSeconds(double seconds) {
  char text[32];
  if (seconds >= 1) std::snprintf(text, sizeof text, "%.2f s", seconds);
  else std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: contacts_bench [--contacts N] [--runs R] [--seed S] [--batch B]\n");
    return 2;
  }
  std::string pattern = (fs::temp_directory_path() / "zorb-contacts-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = pattern;
  const std::uint32_t n = options.sizes.contacts;

  const sample::FillResult filled = sample::fillSampleFolder((root / "sample").string(), n, options.sizes.seed);
  if (!filled.ok) {
    std::fprintf(stderr, "%s\n", filled.message.c_str());
    return 1;
  }
  std::map<Load, std::string> texts;
  for (auto [load, format] : {std::pair{Load::kImportVCard, contacts::Format::kVCard},
                              std::pair{Load::kImportCsv, contacts::Format::kCsv}}) {
    std::ostringstream out, errors;
    if (contacts::exportContacts((root / "sample").string(), format, out, errors) != 0) {
      std::fprintf(stderr, "%s", errors.str().c_str());
      return 1;
    }
    texts[load] = out.str();
  }
  // The same contacts without their birthdays and anniversaries: as many rows
  // as the bulk load writes, no relation records.
  texts[Load::kImportCsvNoDates] = withoutDates(texts[Load::kImportCsv]);

  std::map<Load, std::vector<Measurement>> results;
  std::vector<Load> order = {Load::kBulkLoad, Load::kBulkLoadImportRows, Load::kImportVCard, Load::kImportCsv,
                             Load::kImportCsvNoDates};
  for (int run = 0; run < options.runs; ++run) {
    std::fprintf(stderr, "run %d of %d\n", run + 1, options.runs);
    for (Load load : order) {
      const fs::path folder = root / "work";
      fs::remove_all(folder);
      fs::create_directories(folder);
      const std::function<Outcome()> work = [&] {
        if (load == Load::kBulkLoad) return bench::runEngine(bench::Workload::kBulkLoad, options.sizes);
        if (load == Load::kBulkLoadImportRows) return bulkLoadImportRows(texts[Load::kImportCsv]);
        return importText(texts[load], load == Load::kImportVCard ? contacts::Format::kVCard : contacts::Format::kCsv,
                          options);
      };
      const Measurement m = bench::measureInChild(folder.string(), work);
      if (m.outcome.error[0] != '\0') {
        std::fprintf(stderr, "%s: %s\n", loadName(load, options.add.batchSize).c_str(), m.outcome.error);
        return 1;
      }
      results[load].push_back(m);
    }
    std::rotate(order.begin(), order.begin() + 1, order.end());  // none always goes first
  }
  fs::remove_all(root);

  std::sort(order.begin(), order.end());
  const auto medianOf = [&](Load load, const std::function<double(const Measurement&)>& value) {
    std::vector<double> values;
    for (const Measurement& m : results[load]) values.push_back(value(m));
    return median(values);
  };
  const auto seconds = [](const Measurement& m) { return m.outcome.seconds; };
  // Each run's load against the same run's baseline: on a shared machine the
  // load of the moment weighs on both alike.
  const auto medianRatio = [&](Load load, Load baseline) {
    std::vector<double> ratios;
    for (std::size_t run = 0; run < results[load].size(); ++run) {
      ratios.push_back(results[load][run].outcome.seconds / results[baseline][run].outcome.seconds);
    }
    return median(ratios);
  };
  std::printf("%u contacts (seed %llu), median of %d runs (the ratios: of each run's); "
              "the vCard file %.1f MB, the CSV file %.1f MB\n\n", n,
              static_cast<unsigned long long>(options.sizes.seed), options.runs, texts[Load::kImportVCard].size() / 1e6,
              texts[Load::kImportCsv].size() / 1e6);
  std::printf("| load | rows written | time | per contact | against the contact rows' bulk load "
              "| against the bulk load of the import's rows | disk commits | peak memory |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (Load load : order) {
    const double t = medianOf(load, seconds);
    // Without the dates the import writes only the contact rows: those are its rows' bulk load.
    const Load sameRows = load == Load::kImportCsvNoDates ? Load::kBulkLoad : Load::kBulkLoadImportRows;
    std::printf("| %s | %.0f | %s | %.2f us | %.2f | %.2f | %.0f | %.1f MB |\n",
                loadName(load, options.add.batchSize).c_str(),
                medianOf(load, [](const Measurement& m) { return double(m.outcome.rowsSeen); }), shownSeconds(t).c_str(),
                t / n * 1e6, medianRatio(load, Load::kBulkLoad), medianRatio(load, sameRows),
                medianOf(load, [](const Measurement& m) { return double(m.outcome.diskCommits); }),
                medianOf(load, [](const Measurement& m) { return m.peakKilobytes / 1024.0; }));
  }
  return 0;
}
