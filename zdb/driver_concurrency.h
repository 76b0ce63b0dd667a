// The concurrency services the driver's operations call, in one place: the
// header bracketing, becoming a writer, row holds and table locks, and the
// transaction list (Logout, Commit, Rollback) with its control file name.
//
// Until the locking is wired into the container these are the single-program
// forms: the header is bracketed through acquireHeader/releaseHeader, row
// holds and table locks use the lock region's identifier locks, and a
// transaction keeps its files' changes in memory until Commit flushes them
// (file by file) or Rollback discards them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zdb {

struct ZdbFile;
class ZdbTable;

int beginOperation(ZdbFile& file);
// The automatic release after an operation: flush and drop the header lock.
int releaseAfterOperation(ZdbFile& file);
void becomeWriter(ZdbFile& file);
// The file is about to be closed by the program.
void forgetFile(ZdbFile& file);

// Identifier locks (rows and tables), never waiting.
bool holdIdentifier(ZdbFile& file, std::uint32_t identifier);
void releaseIdentifier(ZdbFile& file, std::uint32_t identifier);
// 0 or 32; seconds: none waits without limit.
int lockTable(ZdbFile& file, std::uint32_t table, std::optional<std::int32_t> seconds);

// Transactions.
int logout(ZdbTable& table, std::int32_t seconds);
int commitTransaction();
void rollbackTransaction();
// The table of the transaction that Commit and Rollback statements act on.
ZdbTable* transactionTable();
void leaveTransaction(ZdbTable& table);

void setTransactionControlFile(std::string name);
const std::string& transactionControlFile();

}  // namespace zdb
