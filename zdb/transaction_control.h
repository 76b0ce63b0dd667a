// The transaction control file (TCF): an ordinary ZDB file shared by every
// program on the machine, holding one record per multi-file transaction in
// progress (key: the 4-byte transaction number, little-endian; no data). A
// number present means its transaction has not committed; taking it out is
// the commit point.
//
// Its name is program-wide. The default, /var/tmp/zdb.tcf, lies in a
// directory that survives restarts and that every user may write, so every
// program on this machine meets in the same file; the file is created
// readable and writable by all. The driver's Send("TCF=...") replaces the
// name through setTransactionControlFileName(); every program sharing the
// same data files must use the same name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "zdb/record.h"

namespace zdb {

struct ZdbFile;

inline constexpr char kDefaultTransactionControlFile[] = "/var/tmp/zdb.tcf";

const std::string& transactionControlFileName();
// A relative name is made absolute against the current directory, so that
// the marks written with it name the same file from anywhere.
void setTransactionControlFileName(const std::string& name);

// Recovery's decision for the new state of an interrupted flush that holds
// the transaction mark `markRecord`: committed unless the TCF named in the
// mark still holds the mark's number. No readable mark, no TCF: committed.
bool transactionCommitted(const ZdbFile& file, const ZdbRecord& markRecord);

// The TCF as a commit uses it (opened read/write, deny none, created if
// missing).
class TransactionControlFile {
 public:
  // Returns 0 or the open's error.
  int open(const std::string& name);
  ~TransactionControlFile();

  // Inserts a number not yet present (the current date and time in seconds,
  // plus 1 while taken) and flushes. Returns 0 or the flush's error.
  int enter(std::uint32_t& number);
  // Removes the number; committed tells whether the removal reached the disk
  // (its flush passed phase 1): the commit point. Returns 0 or the error.
  int leave(std::uint32_t number, bool& committed);

 private:
  std::unique_ptr<ZdbFile> file_;
};

Bytes transactionNumberKey(std::uint32_t number);

}  // namespace zdb
