/*
 * Turns one byte string into a data file on disk, drives the engine's statements over it, and
 * gathers whatever went wrong as text in a HarnessOutcome. The byte at offset 18 picks both the
 * file declaration and the open mode before anything is opened. Run then issues the statements in
 * a fixed order, reading the error code after each one, since the next statement may replace it.
 * The integrity check and the dump come last, on the file as the statements left it, and their
 * results are compared.
 */
#include "tests/zdb/fuzz/damaged_file_harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/file_list.h"
#include "zdb/engine_error.h"
#include "zdb/error_codes.h"
#include "zdb/file_registry.h"
#include "zdb/internal_error.h"
#include "zdb/statements.h"
#include "zdb/table_check.h"
#include "zdb/table_dump.h"

namespace zdbfuzz {
namespace {

using namespace statements;

// Walks are bounded so that a run stays short whatever the file holds; a
// cycle in the tree must still end inside the engine, not here.
constexpr int kWalkLimit = 64;
constexpr std::size_t kSelectorOffset = 18;

// The run's private working directory: the data files are named without a
// directory, as the program names them.
class PrivateDirectory {
 public:
  // An empty path_ marks failure: it is set only once mkdtemp succeeds, and both ready() and the
  // destructor rely on it. The pattern is a local string because mkdtemp overwrites the X's in
  // place.
  PrivateDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zdbfuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~PrivateDirectory() {
    if (path_.empty()) return;
    // Step out first, so that the process is not left standing in a directory that the next lines
    // delete.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  bool ready() const { return !path_.empty(); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

class Run {
 public:
  Run(data::DataFile& file, HarnessOutcome& outcome) : file_(file), outcome_(outcome) {}

  // Reads the error code of the statement just made; an unknown code is a fault.
  int code(const char* statement) {
    const int error = zdb::lastErrorCode();
    // kUnknownErrorPosted is exempt because that text is its proper one; for other codes the text
    // means that the engine has no entry for them.
    if (error != zdb::kUnknownErrorPosted && zdb::errorText(error) == "Unknown Error Posted") {
      fault(std::string(statement) + " left the unknown code " + std::to_string(error));
    }
    return error;
  }
  void fault(const std::string& what) { outcome_.faults.push_back(file_.label + ": " + what); }

  void statements(std::int32_t mode) {
    Open(file_, mode);
    outcome_.openError = code("Open");
    if (outcome_.openError != 0) {
      if (file_.table) fault("a failed Open kept its table object");
      return;
    }
    // The low two bits hold the access: 0x40 gives 0, so change() is skipped, while 0x22 and 0x42
    // both give 2.
    const bool writable = (mode & 3) != 0;
    Records(file_);
    code("Records");
    for (const zdb::KeyDeclaration& key : file_.keys) walkKey(key);
    walkRecords();
    if (writable) change();
    Close(file_);
    code("Close");
  }

  void walkKey(const zdb::KeyDeclaration& key) {
    KeyRecords(file_, key);
    code("KeyRecords");
    SetKey(file_, key);
    code("SetKey");
    int read = 0;
    // The code is read once per Next and ends the loop when nonzero. Successes are counted before
    // the comparison, so at most 64 Next calls are made.
    for (Next(file_); code("Next") == 0 && ++read < kWalkLimit; Next(file_)) {
    }
    GetByKey(file_, key);
    code("GetByKey");
    SetKeyAt(file_, key);
    code("SetKeyAt");
    Previous(file_);
    code("Previous");
    Previous(file_);
    code("Previous");
  }

  void walkRecords() {
    SetFile(file_);
    code("SetFile");
    int read = 0;
    for (Next(file_); code("Next") == 0 && ++read < kWalkLimit; Next(file_)) {
    }
    Previous(file_);
    code("Previous");
  }

  // A Put of the row last read (or of none) and an Add of a fresh one.
  void change() {
    // Flipping the lowest bit makes the row differ from the one read, so Put has a real change to
    // store.
    if (!file_.record.empty()) file_.record[0] ^= 0x01;
    Put(file_);
    code("Put");
    data::clearRecord(file_);
    data::clearMemos(file_);
    const char text[] = "Fuzz";
    // Copies the four letters without the terminating zero, or fewer if the record is shorter.
    std::memcpy(file_.record.data(), text, std::min(file_.record.size(), sizeof text - 1));
    Add(file_);
    code("Add");
  }

 private:
  data::DataFile& file_;
  HarnessOutcome& outcome_;
};

data::DataFile& declarationOf(std::uint8_t selector) {
  const std::size_t which = selector & 7;
  return which < data::kDataFiles.size() ? *data::kDataFiles[which] : data::zorb;
}

std::int32_t modeOf(std::uint8_t selector) {
  // Bit 3 is tested first, so it wins when both are set: selector 24 opens with 0x40, not 0x22.
  if (selector & 8) return 0x40;    // read, deny none
  if (selector & 16) return 0x22;   // read/write, deny write
  return 0x42;                      // read/write, deny none: the program's open
}

bool writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

}  // namespace

HarnessOutcome runDamagedFile(const std::uint8_t* data, std::size_t size) {
  HarnessOutcome outcome;
  zdb::setRuntimeErrorHandler([&outcome](const std::string& title, const std::string& message) {
    ++outcome.internalErrorReports;
    // rfind with position 0 is a prefix test. A report of a known form is still counted, but is
    // not a fault.
    const bool known = message.rfind("Internal error : zdbbt line ", 0) == 0 || message == "Error 330: disk read failure";
    if (title != "Runtime error" || !known) outcome.faults.push_back("unexpected report: " + title + ": " + message);
  });

  PrivateDirectory directory;
  if (!directory.ready()) {
    outcome.faults.push_back("no private directory");
    return outcome;
  }
  // An input of 18 bytes or fewer has no selector byte; 0 then means the first declaration and
  // mode 0x42.
  const std::uint8_t selector = size > kSelectorOffset ? data[kSelectorOffset] : 0;
  data::DataFile& file = declarationOf(selector);
  const std::string path = directory.file(file.fileName);
  if (!writeFile(path, data, size)) {
    outcome.faults.push_back("the data file could not be written");
    return outcome;
  }

  Run run(file, outcome);
  try {
    run.statements(modeOf(selector));
  } catch (const std::exception& e) {
    run.fault(std::string("an exception crossed the entry point: ") + e.what());
  } catch (...) {
    run.fault("an exception crossed the entry point");
  }
  if (file.table) {
    run.fault("the table object outlived the run");
    // The declaration is shared and outlives this call, so a leftover table would be carried into
    // the next run.
    file.table.reset();
  }
  if (zdb::openedFile(path) != nullptr) run.fault("the file stayed open after Close");

  try {
    outcome.integrityFindings = zdb::checkZdbFile(path).size();
  } catch (const std::exception& e) {
    run.fault(std::string("the integrity check threw: ") + e.what());
  }
  try {
    std::ostringstream listing;
    outcome.dumpError = zdb::dumpZdbFile(path, listing);
    // If the check threw, integrityFindings is still 0, so a failing dump adds this fault to the
    // one already recorded.
    if (outcome.dumpError != 0 && outcome.integrityFindings == 0) {
      run.fault("the check found no fault in a file the dump cannot read");
    }
  } catch (const std::exception& e) {
    run.fault(std::string("the dump threw: ") + e.what());
  }
  zdb::setRuntimeErrorHandler(nullptr);
  zdb::clearErrorState();
  return outcome;
}

}  // namespace zdbfuzz
