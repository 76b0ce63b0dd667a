// The error codes a file operation leaves behind (0 = success) and their texts.
// The engine posts them; the runtime shows them; messages quote the texts.
#pragma once

#include <string_view>

namespace zdb {

enum ErrorCode : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInsufficientMemory = 8,
  kFileIsAlreadyLocked = 32,
  kRecordNotAvailable = 33,
  kRecordNotFound = 35,
  kInvalidDataFile = 36,
  kFileNotOpen = 37,
  kDiskFull = 39,  // DOS's own number for a disk that is full
  kCreatesDuplicateKey = 40,
  kRecordIsAlreadyHeld = 43,
  kInvalidFilename = 45,
  kKeyFileMustBeRebuilt = 46,
  kInvalidRecordDeclaration = 47,
  kUnableToLogTransaction = 48,
  kFileAlreadyOpen = 52,
  kNoCreateAttribute = 54,
  kLogoutAlreadyActive = 56,
  kExclusiveAccessRequired = 63,
  kInvalidFieldTypeDescriptor = 75,
  kInvalidIndexString = 76,
  kUnsupportedDataTypeInFile = 79,
  kUnsupportedFileDriverFunction = 80,
  kUnknownErrorPosted = 81,
  kRecordChangedByAnotherStation = 89,
};

// The message text of a code; "Unknown Error Posted" for a code without one.
std::string_view errorText(int code);

}  // namespace zdb
