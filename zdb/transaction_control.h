// The transaction control file (TCF): an ordinary ZDB file shared by every
// program that commits to the same data files, holding one record per
// multi-file transaction in progress (key: the 4-byte transaction number,
// little-endian; no data). A number present means its transaction has not
// committed; taking it out is the commit point.
//
// Its name: by default "zdb.tcf" in the directory of the data files a commit
// writes, so every program sharing those files meets in it and nobody who
// cannot write them can write it: it is created with the permissions of the
// first data file (never writable by all). The driver's Send("TCF=...")
// sets one name for the whole program instead; every program sharing the
// same data files must then use the same name. Others may plant a file at
// that name, so it is opened without following symbolic links, only if it is
// a regular file, never when it is one of this program's open data files
// (48 "Unable To Log Transaction"), and every lock wait on it is bounded by
// the transaction's Logout wait.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zdb/record.h"
#include "zdb/zdb_file.h"

namespace zdb {

struct ZdbFile;

// The default's file name, beside the data files.
inline constexpr char kDefaultTransactionControlFile[] = "zdb.tcf";

// The name Send("TCF=") set, or empty for the default.
const std::string& transactionControlFileName();
// A relative name is made absolute against the current directory, so that
// the marks written with it name the same file from anywhere; an empty one
// brings the default back.
void setTransactionControlFileName(const std::string& name);
void useDefaultTransactionControlFile();
// The TCF a commit whose first changed file is `dataFile` uses.
std::string transactionControlFileFor(const ZdbFile& dataFile);

// Recovery's decision for the new state of an interrupted flush that holds
// the transaction mark `markRecord`: committed unless the TCF named in the
// mark still holds the mark's number. No readable mark, no TCF: committed.
// The TCF is opened read-only; a failure to read it for another reason than
// its not existing is returned (and nothing is decided).
int transactionCommitted(const ZdbFile& file, const ZdbRecord& markRecord, bool& committed);

// The TCF as a commit uses it (opened read/write, deny none, created if
// missing).
class TransactionControlFile {
 public:
  // Returns kOk or the open's error. `dataFiles`: the commit's files, whose
  // first gives a created TCF its permissions; `lockWaitSeconds` bounds
  // every lock wait on the TCF (none: without limit).
  int open(const std::string& name, const std::vector<ZdbFile*>& dataFiles,
           std::optional<std::int32_t> lockWaitSeconds);
  ~TransactionControlFile();

  // Inserts a number not yet present (the current date and time in seconds,
  // plus 1 while taken) and flushes. Returns kOk or the flush's error.
  int enter(std::uint32_t& number);
  // Removes the number; committed tells whether the removal reached the disk
  // (its flush passed phase 1): the commit point. Returns kOk or the error.
  int leave(std::uint32_t number, bool& committed);

 private:
  ZdbFilePtr file_;
  std::optional<std::int32_t> lockWaitSeconds_;
};

Bytes transactionNumberKey(std::uint32_t number);

}  // namespace zdb
