// The engine's single entry point: dispatching operations, catching broken
// invariants and read failures (driver.h).

#include "zdb/driver.h"

#include <new>

#include "zdb/driver_concurrency.h"
#include "zdb/driver_operations.h"
#include "zdb/driver_preconditions.h"
#include "zdb/engine_error.h"
#include "zdb/error_codes.h"
#include "zdb/flush.h"
#include "zdb/internal_error.h"
#include "zdb/zdb_file.h"

namespace zdb {
namespace {

int runSetSequence(ZdbTable& table, const DriverArgs& args, DriverResult&, int code) {
  return operationSetSequence(code, table, args);
}

template <int Code>
int setSequence(ZdbTable& table, const DriverArgs& args, DriverResult& result) {
  return runSetSequence(table, args, result, Code);
}

Operation operationOf(int code) {
  switch (code) {
    case kAdd: return operationAdd;
    case kAtStart: return operationAtStart;
    case kBuildAll: return operationBuildAll;
    case kAppend: return operationAppend;
    case kBuildDynamic: return operationBuildDynamic;
    case kBuildKey: return operationBuildKey;
    case kClose: return operationClose;
    case kCommit: return operationCommit;
    case kCopyTo: return operationCopyTo;
    case kCreate: return operationCreate;
    case kDelete: return operationDelete;
    case kHasDuplicate: return operationHasDuplicate;
    case kEmpty: return operationEmpty;
    case kAtEnd: return operationAtEnd;
    case kGetByKey: return operationGetByKey;
    case kGetByRecord: return operationGetByRecord;
    case kGetByKeyRecord: return operationGetByRecord;
    case kHold: return operationHold;
    case kHoldFor: return operationHoldFor;
    case kLock: return operationLock;
    case kLockFor: return operationLockFor;
    case kLogout: return operationLogout;
    case kName: return operationName;
    case kNext: return operationNext;
    case kOpenCode: return operationOpen;
    case kPack: return operationPack;
    case kPosition: return operationPosition;
    case kKeyPosition: return operationPosition;
    case kFlush: return operationFlush;
    case kPut: return operationPut;
    case kPrevious: return operationPrevious;
    case kRecords: return operationRecords;
    case kKeyRecords: return operationKeyRecords;
    case kRelease: return operationRelease;
    case kRemove: return operationRemove;
    case kRenameTo: return operationRenameTo;
    case kRollback: return operationRollback;
    case kSetFile: return setSequence<kSetFile>;
    case kSetFileByKey: return setSequence<kSetFileByKey>;
    case kSetFileAt: return setSequence<kSetFileAt>;
    case kSetKey: return setSequence<kSetKey>;
    case kSetKeyAt: return setSequence<kSetKeyAt>;
    case kSetKeyAtRecord: return setSequence<kSetKeyAtRecord>;
    case kSetKeyAtValueRecord: return setSequence<kSetKeyAtValueRecord>;
    case kShare: return operationOpen;
    case kSkip: return operationSkip;
    case kUnlock: return operationUnlock;
    case kBytes: return operationBytes;
    case kPutAt: return operationPutAt;
    case kStream: return operationStream;
    case kKeyHasDuplicate: return operationKeyHasDuplicate;
    case kWatch: return operationWatch;
    case kSend: return operationSend;
    case kPositionString: return operationPositionString;
    case kKeyPositionString: return operationKeyPositionString;
    case kResetFile: return setSequence<kResetFile>;
    case kResetKey: return setSequence<kResetKey>;
    case kSkipMemos: return operationSkipMemos;
    case kReget: return operationReget;
    case kRegetByKey: return operationRegetByKey;
    case kKeyNumber: return operationKeyNumber;
    default: return nullptr;
  }
}

// A broken invariant or an unreadable page: reported, the file's unflushed
// state forgotten, and the operation fails as on a damaged file.
int failOnDamage(ZdbTable& table, const InternalError* internal) {
  if (internal != nullptr) {
    reportRuntimeError(internalErrorMessage(internal->check()), table.file ? fileName(*table.file) : table.fileName);
  }
  if (table.file != nullptr) {
    try {
      discardChanges(*table.file);
      releaseAfterOperation(*table.file);
    } catch (...) {
      forgetHeader(*table.file);
    }
  }
  return kInvalidDataFile;
}

// Operations that only set the next read's flags or report the current
// record touch no page, so they need neither the header lock nor a fresh
// header (a browse calls SkipMemos before every read of a list).
bool touchesNoPage(int code) {
  switch (code) {
    case kHold:
    case kHoldFor:
    case kWatch:
    case kSkipMemos:
    case kPosition:
    case kKeyPosition: return true;
    default: return false;
  }
}

// Operations that change rows become writers before the header lock is
// taken: starting as a reader would take the reader lock only to drop it for
// the writer's, and read the header twice.
bool changesRows(int code) {
  switch (code) {
    case kAdd:
    case kAppend:
    case kPut:
    case kPutAt:
    case kDelete: return true;
    default: return false;
  }
}

// Logout becomes a writer first and takes the writer lock itself, within the
// wait it was given: the operation's reader lock before it would wait without
// that limit, only to be dropped for the writer's, and read the header twice.
bool locksItself(int code) { return code == kLogout; }

int runOperation(int code, ZdbTable& table, const DriverArgs& args, DriverResult& result) {
  try {
    if (table.is(kOpen) && table.file != nullptr && !touchesNoPage(code) && !locksItself(code)) {
      if (changesRows(code)) {
        if (const int error = switchToWriting(*table.file); error != kOk) return error;
      }
      if (const int error = beginOperation(*table.file); error != kOk) return error;
    }
    return operationOf(code)(table, args, result);
  } catch (const InternalError& error) {
    return failOnDamage(table, &error);
  } catch (const DiskReadFailure&) {
    return failOnDamage(table, nullptr);
  } catch (const std::bad_alloc&) {
    return kInsufficientMemory;
  }
}

// Dispatch step 6: the changes of an operation reach the disk at once unless
// the table is in a transaction or a stream is still short.
int automaticRelease(ZdbTable& table) {
  if (table.file == nullptr || !table.is(kOpen)) return kOk;
  try {
    if (!releaseDue(table)) {
      // The changes stay: within the file's memory budget.
      keepChangesWithinBudget(*table.file);
      return kOk;
    }
    return releaseAfterOperation(*table.file);
  } catch (const InternalError& error) {
    return failOnDamage(table, &error);
  } catch (const DiskReadFailure&) {
    return failOnDamage(table, nullptr);
  }
}

}  // namespace

DriverResult dispatch(int code, FileDeclaration& declaration, const DriverArgs& args) {
  DriverResult result;
  if (code == kNothing) return result;
  clearErrorState();

  if (!declaration.table) {
    if (const int error = makeTable(declaration); error != kOk) {
      postError(error, &declaration);
      return result;
    }
  }
  ZdbTable& table = *declaration.table;
  const Preconditions& entry = preconditionsOf(code);

  int error = checkPreconditions(entry, table.state);
  const bool ran = error == kOk;
  if (ran) {
    error = runOperation(code, table, args, result);
    const int flushError = automaticRelease(table);
    if (error == kOk) error = flushError;
  }

  if (error == kOk) {
    table.state = static_cast<std::uint16_t>((table.state | entry.sets) & ~entry.clears);
  } else {
    table.state = static_cast<std::uint16_t>(table.state & ~entry.clearsOnFailure);
  }
  if (entry.actions & kSequenceOperation) table.lastSequenceCode = code;
  const bool discard = (entry.actions & kDiscardTable) || table.discardAfterCall ||
                       (ran && error != kOk && (entry.sets & kOpen));
  if (entry.actions & kClearErrorFirst) clearErrorState();
  if (error != kOk && error != -1) postError(error, &declaration);
  if (error != kOk && (code == kAtStart || code == kAtEnd)) result.value = 1;
  if (discard) declaration.table.reset();
  return result;
}

const DriverRegistration& driverRegistration() {
  static const DriverRegistration registration = [] {
    DriverRegistration r{"ZDB", "ZDB Driver 1.00", &dispatch, {}, {1, 2, 3, 6, 7, 8, 9, 10, 18, 19, 20, 21, 22, 23}};
    for (int code = 1; code <= 67; ++code) {
      if (code != 34 && code != 35 && code != 39 && code != 51 && code != 53 && code != 55 && code != 59) {
        r.supportedCodes.push_back(code);
      }
    }
    return r;
  }();
  return registration;
}

}  // namespace zdb
