/*
 * Joins the engine's header, lock and transaction services to table objects. The header, row and
 * table lock functions pass straight through, while the transaction ones also share one static
 * list of joined tables. A successful logout enters a table there; commit and rollback take the
 * transaction bit off the listed tables and empty the list. It holds plain pointers, so a table
 * must leave it before it is destroyed.
 */
#include "zdb/driver_concurrency.h"

#include <algorithm>
#include <vector>

#include "zdb/automatic_release.h"
#include "zdb/error_codes.h"
#include "zdb/header_access.h"
#include "zdb/record_kinds.h"
#include "zdb/transaction.h"
#include "zdb/transaction_control.h"
#include "zdb/zdb_table.h"

namespace zdb {
namespace {

// Tables are discarded from the destructors of global declarations too: the
// list says when it is gone itself.
constinit bool listAlive = false;
struct JoinedTables {
  JoinedTables() { listAlive = true; }
  ~JoinedTables() { listAlive = false; }
  std::vector<ZdbTable*> tables;
};

std::vector<ZdbTable*>& joinedTables() {
  static JoinedTables list;
  return list.tables;
}

void endTransactionOfTables() {
  for (ZdbTable* table : joinedTables()) table->state &= ~kInTransaction;
  joinedTables().clear();
}

}  // namespace

int beginOperation(ZdbFile& file) { return acquireHeader(file); }

bool releaseDue(const ZdbTable& table) { return automaticReleaseDue(*table.file, table.is(kStreamMode)); }

int releaseAfterOperation(ZdbFile& file) { return releaseHeader(file); }

int switchToWriting(ZdbFile& file) { return becomeWriter(file); }

bool holdRow(ZdbFile& file, std::uint32_t recordNumber) { return holdIdentifier(file, idBytes(recordNumber)); }

void releaseRow(ZdbFile& file, std::uint32_t recordNumber) { releaseIdentifier(file, idBytes(recordNumber)); }

int lockTableFor(ZdbFile& file, std::uint32_t table, std::optional<std::int32_t> seconds) {
  return lockTable(file, table, seconds);
}

void unlockTableOf(ZdbFile& file, std::uint32_t table) { unlockTable(file, table); }

// The state bit is not set here: dispatch sets it from the Logout entry once this has returned
// kOk.
int joinTransaction(ZdbTable& table, std::optional<std::int32_t> lockWaitSeconds) {
  const int error = logout(*table.file, lockWaitSeconds);
  if (error != kOk) return error;
  auto& tables = joinedTables();
  if (std::find(tables.begin(), tables.end(), &table) == tables.end()) tables.push_back(&table);
  return kOk;
}

int commitTransaction() {
  const int error = commit();
  // Done whatever commit returned, so a failed commit leaves no listed table marked as in a
  // transaction either.
  endTransactionOfTables();
  return error;
}

void rollbackTransaction() {
  rollback();
  endTransactionOfTables();
}

ZdbTable* transactionTable() { return joinedTables().empty() ? nullptr : joinedTables().front(); }

void leaveTransaction(ZdbTable& table) {
  // The flag is false before the list's first use and after its destruction, when there is nothing
  // to erase from.
  if (listAlive) std::erase(joinedTables(), &table);
}

void setTransactionControlFile(const std::string& name) { setTransactionControlFileName(name); }

}  // namespace zdb
