// The program's transaction: the files that joined it through Logout, whose
// changes stay in memory (the automatic release is skipped for them) until
// Commit writes them all or Rollback discards them all. Only one transaction
// is active in the program at a time.
//
// A commit over two or more changed files goes through the transaction
// control file (transaction_control.h): a fresh number is entered there,
// every file gets a transaction mark naming it and runs the first phase of
// its flush, then the number is taken out (the commit point) and every file
// runs the second phase. A crash before the commit point rolls every file
// back on its next use, a crash after it rolls every file forward.
//
// Driver API:
//   logout(file, seconds)  join (once) and become a writer; with seconds,
//                          the writer lock is retried that long (32 after),
//                          and so are the control file's locks at commit
//   commit()               kOk or the first error; the list is empty after
//   rollback()             every listed file loses its changes
//   inTransaction(file)    joined and not yet ended
// Commit and Rollback let go of the header lock of every listed file.
#pragma once

#include <cstdint>
#include <optional>

namespace zdb {

struct ZdbFile;

// The lock wait of the application's one-file transactions.
inline constexpr std::int32_t kTransactionLockWaitSeconds = 2;

int logout(ZdbFile& file, std::optional<std::int32_t> lockWaitSeconds = std::nullopt);
int commit();
void rollback();

bool inTransaction(const ZdbFile& file);

// A file going away leaves the transaction, losing its unwritten changes.
void leaveTransaction(ZdbFile& file);

}  // namespace zdb
