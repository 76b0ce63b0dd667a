#include "data/checked_update.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "data/checked_update_settings.h"
#include "data/show_warning.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"

namespace data {

namespace {

// How long the transaction waits for the file's lock.
constexpr std::int32_t kLockSeconds = 2;

// The user's version: the record and the memos this file compares.
struct LocalCopies {
  zdb::Bytes record;
  std::vector<zdb::Bytes> memos;
};

LocalCopies copyBuffers(const CheckedUpdateSettings& settings) {
  const DataFile& file = *settings.file;
  LocalCopies copies{zdb::Bytes(file.record.begin(), file.record.begin() + settings.recordLength), {}};
  for (const MemoRef& memo : settings.memos) copies.memos.push_back(memo.declaration().buffer);
  return copies;
}

void restoreBuffers(const CheckedUpdateSettings& settings, const LocalCopies& copies) {
  DataFile& file = *settings.file;
  std::copy(copies.record.begin(), copies.record.end(), file.record.begin());
  for (std::size_t i = 0; i < settings.memos.size(); ++i) settings.memos[i].declaration().buffer = copies.memos[i];
}

// The stored record (as just re-read into the buffers) against the entry
// image: the record bytes first, then each memo in the order of the file.
bool storedEqualsEntry(const CheckedUpdateSettings& settings, const EntryImage& entry) {
  const DataFile& file = *settings.file;
  if (entry.record.size() < settings.recordLength ||
      !std::equal(file.record.begin(), file.record.begin() + settings.recordLength, entry.record.begin())) {
    return false;
  }
  for (const MemoRef& memo : settings.memos) {
    if (memo.index >= entry.memos.size() || memo.declaration().buffer != entry.memos[memo.index]) return false;
  }
  return true;
}

// Ends the transaction before a warning waits for the user: the transaction
// holds the file's lock, and every other program's next operation on the file
// would wait until the box is answered. The warning still quotes the error
// that made the routine give up.
void rollBackKeepingError() {
  const int code = zdb::lastErrorCode();
  const zdb::FileDeclaration* file = zdb::lastErrorFile();
  const std::string label = zdb::lastErrorFileLabel();
  statements::Rollback();
  if (file) {
    zdb::postError(code, file);
  } else {
    zdb::postError(code, label);
  }
}

// Ends the transaction with a commit. A commit that fails (the disk refused
// the flush) has not stored the change, so it counts as a failed write. Without
// a transaction the write was flushed on its own and stands.
bool committed(bool inTransaction) {
  if (!inTransaction) return true;
  statements::Commit();
  return zdb::lastErrorCode() == 0;
}

}  // namespace

QCoro::Task<int> UpdateChecked(DataFile& file, EntryImage entry) {
  const CheckedUpdateSettings& settings = checkedUpdateSettings(file);
  const std::string position = statements::KeyPositionString(file, settings.key);
  const LocalCopies userVersion = copyBuffers(settings);

  statements::Logout(kLockSeconds, file);  // a failure shows in the steps that follow
  const bool inTransaction = zdb::lastErrorCode() == 0;

  statements::RegetByKey(file, settings.key, position);
  if (zdb::lastErrorCode() != 0) {
    rollBackKeepingError();
    co_await ShowWarning(15, "Record Changed/Deleted by Another Station");
    co_return 1;
  }

  if (!storedEqualsEntry(settings, entry)) {
    statements::Rollback();
    statements::RegetByKey(file, settings.key, position);  // show the version now stored
    zdb::postError(0, zdb::lastErrorFile());  // the warning's short text: no error is pending
    co_await ShowWarning(15, "Record Changed by Another Station");
    co_return 1;
  }

  restoreBuffers(settings, userVersion);
  statements::Put(file);
  if (zdb::lastErrorCode() != 0) {
    rollBackKeepingError();
    co_await ShowWarning(15, std::string(settings.label));
    co_return 1;
  }
  if (!committed(inTransaction)) {
    co_await ShowWarning(15, std::string(settings.label));
    co_return 1;
  }
  co_return 0;
}

std::string RecordPosition(DataFile& file) {
  return statements::KeyPositionString(file, checkedUpdateSettings(file).key);
}

QCoro::Task<int> DeleteChecked(DataFile& file, std::string position) {
  const CheckedUpdateSettings& settings = checkedUpdateSettings(file);

  statements::Logout(kLockSeconds, file);  // a failure shows in the delete
  const bool inTransaction = zdb::lastErrorCode() == 0;
  // Only the delete's result counts: after a failed re-read there is no
  // current record and the delete itself fails.
  statements::RegetByKey(file, settings.key, position);

  statements::Delete(file);
  if (zdb::lastErrorCode() != 0) {
    rollBackKeepingError();
    co_await ShowWarning(17, std::string(settings.label));
    co_return 1;
  }
  if (!committed(inTransaction)) {
    co_await ShowWarning(17, std::string(settings.label));
    co_return 1;
  }
  co_return 0;
}

}  // namespace data
