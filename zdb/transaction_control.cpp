// The transaction control file: its name, its numbers, the commit point
// (transaction_control.h).

#include "zdb/transaction_control.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "zdb/btree.h"
#include "zdb/error_codes.h"
#include "zdb/file_registry.h"
#include "zdb/flush.h"
#include "zdb/header_access.h"
#include "zdb/record_kinds.h"
#include "zdb/transaction.h"
#include "zdb/zdb_file.h"

namespace zdb {

namespace {

constexpr unsigned kTcfMode = 0x142;       // read/write, deny none, create if missing
constexpr unsigned kTcfLookupMode = 0x40;  // read, deny none
constexpr unsigned kNotWritableByOthers = ~0002u;

// An empty name stands for the default, which is worked out for each data file in
// transactionControlFileFor.
std::string& controlFileName() {
  static std::string name;
  return name;
}

ZdbRecord numberRecord(std::uint32_t number) {
  ZdbRecord record;
  record.bytes = transactionNumberKey(number);
  // The key covers all the bytes, which leaves the record without data; its presence is the whole
  // message.
  record.keyLength = static_cast<std::uint16_t>(record.bytes.size());
  return record;
}

bool holdsNumber(ZdbFile& tcf, std::uint32_t number) {
  return findRecord(tcf, transactionNumberKey(number)).has_value();
}

OpenMode guardedMode(unsigned dosMode, std::optional<std::int32_t> lockWaitSeconds) {
  OpenMode mode = OpenMode::fromDosMode(dosMode);
  mode.regularFileOnly = true;
  mode.lockWaitSeconds = lockWaitSeconds;
  return mode;
}

// Compares device and inode instead of names, so a link or another spelling of the path is still
// recognised. A descriptor that is missing or cannot be examined counts as a different file.
bool sameFile(const struct stat& a, int fd) {
  struct stat b {};
  return fd >= 0 && ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A control file that is one of this program's data files (open, or the
// ones at hand) would be written over by the commit, or wait on its own
// locks: 48 then.
int refuseDataFile(const PosixFile& tcf, const std::vector<const ZdbFile*>& atHand) {
  struct stat st {};
  if (::fstat(tcf.descriptor(), &st) != 0) return kAccessDenied;
  bool isDataFile = false;
  // The files at hand are compared apart from the opened ones, so the answer does not depend on
  // their being listed there.
  for (const ZdbFile* file : atHand) isDataFile = isDataFile || sameFile(st, fileDescriptor(*file));
  forEachOpenedFile([&](const ZdbFile& file) { isDataFile = isDataFile || sameFile(st, fileDescriptor(file)); });
  return isDataFile ? kUnableToLogTransaction : kOk;
}

}  // namespace

// Lowest byte first: 0x01020304 becomes 04 03 02 01. Byte order is thus not numeric order, which
// does no harm as numbers are looked up by their exact key.
Bytes transactionNumberKey(std::uint32_t number) {
  return {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
          static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
}

const std::string& transactionControlFileName() { return controlFileName(); }

void setTransactionControlFileName(const std::string& name) {
  if (name.empty()) return useDefaultTransactionControlFile();
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(name, ignored);
  // On failure absolute returns an empty path; the name is then kept as given.
  controlFileName() = absolute.empty() ? name : absolute.string();
}

void useDefaultTransactionControlFile() { controlFileName().clear(); }

// With no name set, /data/phone.zdb leads to /data/zdb.tcf. If the absolute path cannot be had,
// the directory is taken from the name as it stands.
std::string transactionControlFileFor(const ZdbFile& dataFile) {
  if (!controlFileName().empty()) return controlFileName();
  std::error_code ignored;
  const std::filesystem::path data = std::filesystem::absolute(fileName(dataFile), ignored);
  return ((data.empty() ? std::filesystem::path(fileName(dataFile)) : data).parent_path() / kDefaultTransactionControlFile)
      .string();
}

int transactionCommitted(const ZdbFile& file, const ZdbRecord& markRecord, bool& committed) {
  // This also stays true when an error is returned, so the caller must look at the return value
  // before using it.
  committed = true;
  const std::optional<TransactionMark> mark = readTransactionMark(markRecord);
  if (!mark) return kOk;
  int error = kOk;
  const auto vet = [&](const PosixFile& tcf) { return refuseDataFile(tcf, {&file}); };
  ZdbFilePtr tcf = openZdbFile(
      mark->controlFile, guardedMode(kTcfLookupMode, kTransactionLockWaitSeconds), error, std::nullopt, vet);
  if (!tcf) return error == kFileNotFound || error == kPathNotFound ? kOk : error;
  HeaderHold header(*tcf);
  error = header.acquire(kTransactionLockWaitSeconds);
  // The number is looked up with the header held, as enter and leave do when they change it.
  if (error == kOk) committed = !holdsNumber(*tcf, mark->transaction);
  // The hold refers to the file, so it is let go before the file is closed.
  header.release();
  closeZdbFile(std::move(tcf));
  return error;
}

// enter and leave use file_ without testing it, so they may be called only after this has returned
// kOk.
int TransactionControlFile::open(const std::string& name, const std::vector<ZdbFile*>& dataFiles,
                                 std::optional<std::int32_t> lockWaitSeconds) {
  lockWaitSeconds_ = lockWaitSeconds;
  OpenMode mode = guardedMode(kTcfMode, lockWaitSeconds);
  // The users of the data files, and nobody else, may write it.
  struct stat data {};
  if (!dataFiles.empty() && ::fstat(fileDescriptor(*dataFiles.front()), &data) == 0) {
    // The mask keeps just the read and write bits and then drops writing for others: a data file
    // with 0777 gives 0666 and then 0664.
    mode.createPermissions = (data.st_mode & 0666u) & kNotWritableByOthers;
  } else {
    mode.createPermissions = 0644;
  }
  const std::vector<const ZdbFile*> atHand(dataFiles.begin(), dataFiles.end());
  const auto vet = [&](const PosixFile& tcf) { return refuseDataFile(tcf, atHand); };
  int error = kOk;
  file_ = openZdbFile(name, mode, error, std::nullopt, vet);
  return error;
}

// An exception leaving a destructor would end the program, so a failed close is swallowed.
TransactionControlFile::~TransactionControlFile() {
  if (!file_) return;
  try {
    closeZdbFile(std::move(file_));
  } catch (...) {  // closing failed: the descriptor is gone either way
  }
}

// The header stays held from the look-up to the insertion, so two programs starting in the same
// second cannot pick the same number. If 1000 and 1001 are present at second 1000, the result is
// 1002.
int TransactionControlFile::enter(std::uint32_t& number) {
  ZdbFile& tcf = *file_;
  if (int error = becomeWriter(tcf); error != kOk) return error;
  HeaderHold header(tcf);
  if (int error = header.acquire(lockWaitSeconds_); error != kOk) return error;
  number = static_cast<std::uint32_t>(std::time(nullptr));
  while (holdsNumber(tcf, number)) ++number;
  insertRecord(tcf, numberRecord(number));
  // The caller may write marks only after kOk here. A mark whose number is not in the control file
  // reads as committed, so the number has to be there first.
  return header.release();
}

// commitAcrossFiles also calls this after a failed preparation, once the pending areas are
// abandoned, to take the number out. committed then tells only that the removal was written, not
// that the data was.
int TransactionControlFile::leave(std::uint32_t number, bool& committed) {
  ZdbFile& tcf = *file_;
  committed = false;
  if (int error = becomeWriter(tcf); error != kOk) return error;
  HeaderHold header(tcf);
  if (int error = header.acquire(lockWaitSeconds_); error != kOk) return error;
  if (holdsNumber(tcf, number)) removeRecord(tcf, transactionNumberKey(number));
  const int error = flushPhase1(tcf);
  // From here on the number is gone for every reader: recovery finishes the rest.
  committed = error == kOk;
  // The result of phase 2 is not passed on, because the transaction is already decided; error is
  // that of phase 1.
  if (committed) flushPhase2(tcf);
  header.release();
  return error;
}

}  // namespace zdb
