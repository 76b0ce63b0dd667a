#include "zdb/driver_concurrency.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "zdb/flush.h"
#include "zdb/header_access.h"
#include "zdb/lock_region.h"
#include "zdb/record_kinds.h"
#include "zdb/zdb_file.h"
#include "zdb/zdb_table.h"

namespace zdb {
namespace {

std::map<ZdbFile*, std::unique_ptr<FileLocks>>& identifierLocks() {
  static std::map<ZdbFile*, std::unique_ptr<FileLocks>> locks;
  return locks;
}

FileLocks& locksOf(ZdbFile& file) {
  auto& slot = identifierLocks()[&file];
  if (!slot) slot = std::make_unique<FileLocks>(file.dos.descriptor(), static_cast<int>(file.mode.toDosMode()));
  return *slot;
}

std::vector<ZdbTable*>& transactionList() {
  static std::vector<ZdbTable*> list;
  return list;
}

std::string& controlFileName() {
  static std::string name = "c:\\zdb.tcf";
  return name;
}

}  // namespace

int beginOperation(ZdbFile& file) { return acquireHeader(file); }
int releaseAfterOperation(ZdbFile& file) { return releaseHeader(file); }
void becomeWriter(ZdbFile& file) { file.readerMode = false; }

void forgetFile(ZdbFile& file) { identifierLocks().erase(&file); }

bool holdIdentifier(ZdbFile& file, std::uint32_t identifier) {
  const ZdbId id = idBytes(identifier);
  return locksOf(file).holdIdentifier(StoredIdentifier(id));
}

void releaseIdentifier(ZdbFile& file, std::uint32_t identifier) {
  const ZdbId id = idBytes(identifier);
  locksOf(file).releaseIdentifier(StoredIdentifier(id));
}

int lockTable(ZdbFile& file, std::uint32_t table, std::optional<std::int32_t> seconds) {
  const ZdbId id = idBytes(table);
  return locksOf(file).lockTable(StoredIdentifier(id), seconds);
}

int logout(ZdbTable& table, std::int32_t) {
  auto& list = transactionList();
  if (std::find(list.begin(), list.end(), &table) == list.end()) list.push_back(&table);
  becomeWriter(*table.file);
  return 0;
}

int commitTransaction() {
  int error = 0;
  for (ZdbTable* table : transactionList()) {
    if (error == 0) {
      error = flush(*table->file);
    } else {
      discardChanges(*table->file);
    }
    table->state &= ~kInTransaction;
  }
  transactionList().clear();
  return error;
}

void rollbackTransaction() {
  for (ZdbTable* table : transactionList()) {
    discardChanges(*table->file);
    table->state &= ~kInTransaction;
  }
  transactionList().clear();
}

ZdbTable* transactionTable() { return transactionList().empty() ? nullptr : transactionList().front(); }

void leaveTransaction(ZdbTable& table) { std::erase(transactionList(), &table); }

void setTransactionControlFile(std::string name) { controlFileName() = std::move(name); }
const std::string& transactionControlFile() { return controlFileName(); }

}  // namespace zdb
