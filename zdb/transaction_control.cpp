#include "zdb/transaction_control.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "zdb/btree.h"
#include "zdb/flush.h"
#include "zdb/header_access.h"
#include "zdb/record_kinds.h"
#include "zdb/zdb_file.h"

namespace zdb {

namespace {

constexpr unsigned kTcfMode = 0x142;        // read/write, deny none, create if missing
constexpr unsigned kTcfLookupMode = 0x40;   // read, deny none

std::string& controlFileName() {
  static std::string name = kDefaultTransactionControlFile;
  return name;
}

ZdbRecord numberRecord(std::uint32_t number) {
  ZdbRecord record;
  record.bytes = transactionNumberKey(number);
  record.keyLength = static_cast<std::uint16_t>(record.bytes.size());
  return record;
}

bool holdsNumber(ZdbFile& tcf, std::uint32_t number) {
  return findRecord(tcf, transactionNumberKey(number)).has_value();
}

}  // namespace

Bytes transactionNumberKey(std::uint32_t number) {
  return {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
          static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
}

const std::string& transactionControlFileName() { return controlFileName(); }

void setTransactionControlFileName(const std::string& name) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(name, ignored);
  controlFileName() = absolute.empty() ? name : absolute.string();
}

bool transactionCommitted(const ZdbFile& file, const ZdbRecord& markRecord) {
  const std::optional<TransactionMark> mark = readTransactionMark(markRecord);
  // A mark naming the file itself is damage; looking there would wait on our own lock.
  if (!mark || mark->controlFile == file.name) return true;
  int error = 0;
  std::unique_ptr<ZdbFile> tcf = openZdbFile(mark->controlFile, OpenMode::fromDosMode(kTcfLookupMode), error);
  if (!tcf) return true;
  bool pending = false;
  if (acquireHeader(*tcf) == 0) pending = holdsNumber(*tcf, mark->transaction);
  releaseHeader(*tcf);
  closeZdbFile(std::move(tcf));
  return !pending;
}

int TransactionControlFile::open(const std::string& name) {
  int error = 0;
  file_ = openZdbFile(name, OpenMode::fromDosMode(kTcfMode), error);
  // Every user of the machine meets in this file.
  if (file_ && file_->createdByOpen) ::fchmod(file_->dos.descriptor(), 0666);
  return error;
}

TransactionControlFile::~TransactionControlFile() {
  if (!file_) return;
  try {
    closeZdbFile(std::move(file_));
  } catch (...) {  // closing failed: the descriptor is gone either way
  }
}

int TransactionControlFile::enter(std::uint32_t& number) {
  ZdbFile& tcf = *file_;
  if (int error = becomeWriter(tcf); error != 0) return error;
  if (int error = acquireHeader(tcf); error != 0) return error;
  number = static_cast<std::uint32_t>(std::time(nullptr));
  while (holdsNumber(tcf, number)) ++number;
  insertRecord(tcf, numberRecord(number));
  return releaseHeader(tcf);
}

int TransactionControlFile::leave(std::uint32_t number, bool& committed) {
  ZdbFile& tcf = *file_;
  committed = false;
  if (int error = becomeWriter(tcf); error != 0) return error;
  if (int error = acquireHeader(tcf); error != 0) return error;
  if (holdsNumber(tcf, number)) removeRecord(tcf, transactionNumberKey(number));
  const int error = flushPhase1(tcf);
  // From here on the number is gone for every reader: recovery finishes the rest.
  committed = error == 0;
  if (committed) flushPhase2(tcf);
  releaseHeader(tcf);
  return error;
}

}  // namespace zdb
