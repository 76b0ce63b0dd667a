// The program's transaction: Logout, Commit, Rollback (transaction.h).

#include "zdb/transaction.h"

#include <algorithm>
#include <vector>

#include "zdb/btree.h"
#include "zdb/error_codes.h"
#include "zdb/flush.h"
#include "zdb/header_access.h"
#include "zdb/pending_area.h"
#include "zdb/record_kinds.h"
#include "zdb/transaction_control.h"
#include "zdb/zdb_file.h"

namespace zdb {

namespace {

// Never destroyed: files of global declarations may leave it during exit.
std::vector<ZdbFile*>& transactionList() {
  static auto* list = new std::vector<ZdbFile*>;
  return *list;
}

// The shortest lock wait a Logout of the transaction asked for (none: no
// limit); the commit waits no longer for the control file.
std::optional<std::int32_t>& transactionLockWait() {
  static std::optional<std::int32_t> wait;
  return wait;
}

std::vector<ZdbFile*> changedFiles() {
  std::vector<ZdbFile*> changed;
  for (ZdbFile* file : transactionList()) {
    if (hasChanges(*file)) changed.push_back(file);
  }
  return changed;
}

// Abandons the pending areas of the first `count` files; false if one stays.
bool abandonPendingAreas(const std::vector<ZdbFile*>& files, std::size_t count) {
  bool all = true;
  for (std::size_t i = 0; i < count; ++i) {
    if (abandonPendingArea(*files[i]) != kOk) all = false;
  }
  return all;
}

void replaceTransactionMark(ZdbFile& file, const TransactionMark& mark) {
  const std::uint8_t markKey[] = {kTransactionMark};
  if (findRecord(file, ByteView(markKey, 1))) removeRecord(file, ByteView(markKey, 1));
  insertRecord(file, transactionMarkRecord(mark));
}

int commitAcrossFiles(const std::vector<ZdbFile*>& files) {
  const std::string tcfName = transactionControlFileFor(*files.front());
  TransactionControlFile tcf;
  if (int error = tcf.open(tcfName, files, transactionLockWait()); error != kOk) return error;
  std::uint32_t number = 0;
  if (int error = tcf.enter(number); error != kOk) return error;

  int error = kOk;
  std::size_t prepared = 0;
  for (; prepared < files.size(); ++prepared) {
    ZdbFile& file = *files[prepared];
    replaceTransactionMark(file, {number, tcfName});
    if ((error = flushPhase1(file)) != kOk) break;
  }
  // A file that keeps its pending area must keep rolling back: the number stays.
  if (error != kOk && !abandonPendingAreas(files, prepared)) return error;

  bool committed = false;
  const int leaveError = tcf.leave(number, committed);
  if (error != kOk) return error;
  if (!committed) {
    abandonPendingAreas(files, files.size());
    return leaveError;
  }
  for (ZdbFile* file : files) {
    if (int phase2 = flushPhase2(*file); phase2 != kOk && error == kOk) error = phase2;
  }
  return error;
}

// Empties the list; files whose changes were not written lose them.
void endTransaction() {
  std::vector<ZdbFile*> files;
  files.swap(transactionList());
  transactionLockWait().reset();
  for (ZdbFile* file : files) {
    if (hasChanges(*file)) discardChanges(*file);
    releaseHeader(*file);
  }
}

// Ends the transaction on every way out of commit, an internal error included.
class TransactionEnd {
 public:
  TransactionEnd() = default;
  TransactionEnd(const TransactionEnd&) = delete;
  TransactionEnd& operator=(const TransactionEnd&) = delete;
  ~TransactionEnd() {
    try {
      endTransaction();
    } catch (...) {  // the operation already fails with the first error
    }
  }
};

}  // namespace

int logout(ZdbFile& file, std::optional<std::int32_t> lockWaitSeconds) {
  if (inTransaction(file)) return kOk;
  if (int error = becomeWriter(file); error != kOk) return error;
  if (int error = acquireHeader(file, lockWaitSeconds); error != kOk) return error;
  auto& wait = transactionLockWait();
  if (transactionList().empty()) wait = lockWaitSeconds;
  else if (lockWaitSeconds) wait = std::min(wait.value_or(*lockWaitSeconds), *lockWaitSeconds);
  transactionList().push_back(&file);
  return kOk;
}

int commit() {
  TransactionEnd end;
  const std::vector<ZdbFile*> changed = changedFiles();
  if (changed.empty()) return kOk;
  if (changed.size() == 1) return flush(*changed.front());
  return commitAcrossFiles(changed);
}

void rollback() {
  for (ZdbFile* file : transactionList()) discardChanges(*file);
  endTransaction();
}

bool inTransaction(const ZdbFile& file) {
  const auto& list = transactionList();
  return std::find(list.begin(), list.end(), &file) != list.end();
}

void leaveTransaction(ZdbFile& file) {
  auto& list = transactionList();
  list.erase(std::remove(list.begin(), list.end(), &file), list.end());
}

}  // namespace zdb
