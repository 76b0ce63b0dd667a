// The concurrency services as the driver's operations call them, in one
// place: the header bracketing and the automatic release, becoming a writer,
// row holds and table locks, and the transaction with its control file. The
// protocol itself lives in header_access.h, identifier_locks.h,
// transaction.h and transaction_control.h; this layer adds what belongs to
// table objects (their transaction state bit, the table Commit acts on).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zdb/identifier_locks.h"
#include "zdb/record_kinds.h"

namespace zdb {

struct ZdbFile;
class ZdbTable;

int beginOperation(ZdbFile& file);
// Dispatch step 6: whether the table's file is released after this operation.
bool releaseDue(const ZdbTable& table);
int releaseAfterOperation(ZdbFile& file);
// Before any change; 0, or 5 for a file opened for reading, or a lock error.
int switchToWriting(ZdbFile& file);

// Row holds (Hold, HoldFor) never wait.
bool holdRow(ZdbFile& file, std::uint32_t recordNumber);
void releaseRow(ZdbFile& file, std::uint32_t recordNumber);
// Put and Delete of a row this program does not hold: its byte for their duration.
class RowClaim {
 public:
  RowClaim(ZdbFile& file, std::uint32_t recordNumber) : claim_(file, idBytes(recordNumber)) {}
  bool refused() const { return claim_.refused(); }

 private:
  IdentifierClaim claim_;
};

// Lock (seconds: none, waiting without limit) and LockFor; 0 or 32.
int lockTableFor(ZdbFile& file, std::uint32_t table, std::optional<std::int32_t> seconds);
void unlockTableOf(ZdbFile& file, std::uint32_t table);

// Logout, Commit, Rollback.
int joinTransaction(ZdbTable& table, std::optional<std::int32_t> lockWaitSeconds);
int commitTransaction();
void rollbackTransaction();
// The table the Commit and Rollback statements act on: the first that joined.
ZdbTable* transactionTable();
// A table going away (Close, discard) leaves the list of joined tables.
void leaveTransaction(ZdbTable& table);

// Send "TCF=".
void setTransactionControlFile(const std::string& name);

}  // namespace zdb
