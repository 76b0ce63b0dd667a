/*
 * Turns each file statement into one call of zdb::dispatch, with an operation code, the file's
 * declaration and a DriverArgs. Small helpers pack a key, a number or text into the arguments, and
 * what comes back is the result's value, whether that value is nonzero, or its text. Nothing is
 * kept here between calls. Commit and Rollback name no file, so they first ask the engine for the
 * transaction's table.
 */
#include "zdb/statements.h"

#include "zdb/driver.h"
#include "zdb/driver_concurrency.h"
#include "zdb/engine_error.h"
#include "zdb/error_codes.h"
#include "zdb/zdb_table.h"

namespace statements {
namespace {

using zdb::DriverArgs;

// Statements that return nothing drop this result, so their callers learn of a failure from the
// error state alone.
zdb::DriverResult call(int code, File& file, DriverArgs args = {}) { return zdb::dispatch(code, file, args); }

DriverArgs number(std::int32_t n) { return DriverArgs{nullptr, n, {}}; }
// The arguments hold the key's address, not a copy, so the key must live until dispatch returns;
// the statements pass on their caller's own reference, which does. n stays 0 where a statement has
// no record number to give.
DriverArgs key(const Key& k, std::int32_t n = 0) { return DriverArgs{&k, n, {}}; }
// Copies the characters, so the view need not outlive this call. The type is written zdb::Bytes
// because plain Bytes in this namespace is the statement of that name.
DriverArgs text(std::string_view t, const Key* k = nullptr) { return DriverArgs{k, 0, zdb::Bytes(t.begin(), t.end())}; }
// Built from the two ends of the buffer, not from a C string, so a zero byte inside the text does
// not cut it short.
std::string textOf(const zdb::DriverResult& r) { return std::string(r.text.begin(), r.text.end()); }

// dispatch needs a declaration and these statements have none to give, so the one of the
// transaction's table is used.
void onTransaction(int code) {
  zdb::ZdbTable* table = zdb::transactionTable();
  if (table == nullptr) {
    // With no table there is no dispatch to set the error, so it is set here, cleared first so
    // that nothing of an earlier statement remains beside it.
    zdb::clearErrorState();
    zdb::postError(zdb::kFileNotOpen, std::string_view());
    return;
  }
  zdb::dispatch(code, table->declaration, {});
}

}  // namespace

void Open(File& file, std::int32_t mode) { call(zdb::kOpenCode, file, number(mode)); }
void Share(File& file, std::int32_t mode) { call(zdb::kShare, file, number(mode)); }
void Create(File& file) { call(zdb::kCreate, file); }
void Close(File& file) { call(zdb::kClose, file); }
std::string Name(File& file) { return textOf(call(zdb::kName, file)); }

void Add(File& file) { call(zdb::kAdd, file); }
void Append(File& file) { call(zdb::kAppend, file); }
void Put(File& file) { call(zdb::kPut, file); }
void PutAt(File& file, std::int32_t recordNumber) { call(zdb::kPutAt, file, number(recordNumber)); }
void Delete(File& file) { call(zdb::kDelete, file); }

void GetByKey(File& file, const Key& k) { call(zdb::kGetByKey, file, key(k)); }
void GetByRecord(File& file, std::int32_t recordNumber) { call(zdb::kGetByRecord, file, number(recordNumber)); }
void GetByKeyRecord(File& file, const Key& k, std::int32_t n) { call(zdb::kGetByKeyRecord, file, key(k, n)); }
void Reget(File& file, std::string_view positionString) { call(zdb::kReget, file, text(positionString)); }
void RegetByKey(File& file, const Key& k, std::string_view kps) { call(zdb::kRegetByKey, file, text(kps, &k)); }
void Hold(File& file) { call(zdb::kHold, file); }
// The operation code, not a special count of seconds, sets this apart from Hold, so HoldFor(file,
// 0) is still a request of its own. LockFor and Lock differ the same way.
void HoldFor(File& file, std::int32_t seconds) { call(zdb::kHoldFor, file, number(seconds)); }
void Watch(File& file) { call(zdb::kWatch, file); }
void SkipMemos(File& file) { call(zdb::kSkipMemos, file); }
void Release(File& file) { call(zdb::kRelease, file); }

void SetFile(File& file) { call(zdb::kSetFile, file); }
void SetFileAt(File& file, std::int32_t recordNumber) { call(zdb::kSetFileAt, file, number(recordNumber)); }
void SetFileByKey(File& file, const Key& k) { call(zdb::kSetFileByKey, file, key(k)); }
void SetKey(File& file, const Key& k) { call(zdb::kSetKey, file, key(k)); }
void SetKeyAt(File& file, const Key& k) { call(zdb::kSetKeyAt, file, key(k)); }
void SetKeyAtRecord(File& file, const Key& k, std::int32_t n) { call(zdb::kSetKeyAtRecord, file, key(k, n)); }
// Takes the same arguments as SetKeyAtRecord and only the code differs, so the compiler cannot
// notice the two being mixed up. SetKey and SetKeyAt are such a pair too.
void SetKeyAtValueRecord(File& file, const Key& k, std::int32_t n) { call(zdb::kSetKeyAtValueRecord, file, key(k, n)); }
void ResetFile(File& file, std::string_view positionString) { call(zdb::kResetFile, file, text(positionString)); }
void ResetKey(File& file, const Key& k, std::string_view kps) { call(zdb::kResetKey, file, text(kps, &k)); }
void Next(File& file) { call(zdb::kNext, file); }
void Previous(File& file) { call(zdb::kPrevious, file); }
void Skip(File& file, std::int32_t count) { call(zdb::kSkip, file, number(count)); }
bool AtStart(File& file) { return call(zdb::kAtStart, file).value != 0; }
bool AtEnd(File& file) { return call(zdb::kAtEnd, file).value != 0; }

std::int32_t Records(File& file) { return call(zdb::kRecords, file).value; }
std::int32_t KeyRecords(File& file, const Key& k) { return call(zdb::kKeyRecords, file, key(k)).value; }
std::int32_t Bytes(File& file) { return call(zdb::kBytes, file).value; }
std::int32_t Position(File& file) { return call(zdb::kPosition, file).value; }
std::int32_t KeyPosition(File& file, const Key& k) { return call(zdb::kKeyPosition, file, key(k)).value; }
std::string PositionString(File& file) { return textOf(call(zdb::kPositionString, file)); }
std::string KeyPositionString(File& file, const Key& k) { return textOf(call(zdb::kKeyPositionString, file, key(k))); }
bool HasDuplicate(File& file) { return call(zdb::kHasDuplicate, file).value != 0; }
bool KeyHasDuplicate(File& file, const Key& k) { return call(zdb::kKeyHasDuplicate, file, key(k)).value != 0; }
std::int32_t KeyNumber(File& file, const Key& k) { return call(zdb::kKeyNumber, file, key(k)).value; }

void BuildAll(File& file) { call(zdb::kBuildAll, file); }
void BuildKey(File& file, const Key& k) { call(zdb::kBuildKey, file, key(k)); }
void BuildDynamic(File& file, const Key& k, std::string_view components) {
  call(zdb::kBuildDynamic, file, text(components, &k));
}
void Empty(File& file) { call(zdb::kEmpty, file); }
void Pack(File& file) { call(zdb::kPack, file); }
void CopyTo(File& file, std::string_view target) { call(zdb::kCopyTo, file, text(target)); }
void RenameTo(File& file, std::string_view target) { call(zdb::kRenameTo, file, text(target)); }
void Remove(File& file) { call(zdb::kRemove, file); }

void Lock(File& file) { call(zdb::kLock, file); }
void LockFor(File& file, std::int32_t seconds) { call(zdb::kLockFor, file, number(seconds)); }
void Unlock(File& file) { call(zdb::kUnlock, file); }
void Logout(std::int32_t seconds, File& file) { call(zdb::kLogout, file, number(seconds)); }
void Commit() { onTransaction(zdb::kCommit); }
void Rollback() { onTransaction(zdb::kRollback); }
void Stream(File& file) { call(zdb::kStream, file); }
void Flush(File& file) { call(zdb::kFlush, file); }
// The one statement that both passes text in and returns text.
std::string Send(File& file, std::string_view command) { return textOf(call(zdb::kSend, file, text(command))); }

}  // namespace statements
