// The engine's single entry point. Every file statement of the program comes
// here with an operation code, the file declaration and its arguments; the
// call returns a 32-bit value (and a text for Name, the position strings and
// Send) and leaves its error code in the engine's error state (engine_error.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zdb/declaration.h"

namespace zdb {

enum OperationCode : int {
  kAdd = 1, kAtStart = 2, kBuildAll = 3, kAppend = 4, kBuildDynamic = 5, kBuildKey = 6, kClose = 7, kCommit = 8,
  kCopyTo = 9, kCreate = 10, kDelete = 11, kHasDuplicate = 12, kEmpty = 13, kAtEnd = 14, kGetByKey = 15,
  kGetByRecord = 16, kGetByKeyRecord = 17, kHold = 18, kHoldFor = 19, kLock = 20, kLockFor = 21, kLogout = 22,
  kName = 23, kNext = 24, kOpenCode = 25, kPack = 26, kPosition = 27, kKeyPosition = 28, kFlush = 29, kPut = 30,
  kPrevious = 31, kRecords = 32, kKeyRecords = 33, kRelease = 36, kRemove = 37, kRenameTo = 38, kRollback = 40,
  kSetFile = 41, kSetFileByKey = 42, kSetFileAt = 43, kSetKey = 44, kSetKeyAt = 45, kSetKeyAtRecord = 46,
  kSetKeyAtValueRecord = 47, kShare = 48, kSkip = 49, kUnlock = 50, kBytes = 52, kPutAt = 54, kStream = 56,
  kKeyHasDuplicate = 57, kWatch = 58, kSend = 60, kPositionString = 61, kKeyPositionString = 62, kResetFile = 63,
  kResetKey = 64, kSkipMemos = 65, kReget = 66, kRegetByKey = 67, kKeyNumber = 73, kNothing = 74,
};

// The arguments after the file declaration: a key, a number (mode, record
// number, seconds, count) and a text (file name, component text, position
// string, driver command), as the operation takes them.
struct DriverArgs {
  const KeyDeclaration* key = nullptr;
  std::int32_t number = 0;
  Bytes text;
};

struct DriverResult {
  std::int32_t value = 0;
  Bytes text;  // Name, PositionString, KeyPositionString, Send
};

DriverResult dispatch(int code, FileDeclaration& declaration, const DriverArgs& args = {});

// The descriptor by which the runtime registers the driver.
struct DriverRegistration {
  std::string name;
  std::string description;
  DriverResult (*entry)(int, FileDeclaration&, const DriverArgs&);
  std::vector<int> supportedCodes;
  std::vector<int> secondCodes;
};
const DriverRegistration& driverRegistration();

}  // namespace zdb
