/*
 * Maps an error code to its fixed English text through one switch, keeping no state, so the same
 * code gives the same text at any time.
 */
#include "zdb/error_codes.h"

namespace zdb {

// The views point at string literals, so callers may keep them for the whole run without copying.
// For example, 39 gives "Disk Full", while 38, which has no case, gives "Unknown Error Posted".
std::string_view errorText(int code) {
  switch (code) {
    // Success needs its own empty text, or it would fall to the default and read as an error.
    case kOk: return "";
    case kFileNotFound: return "File Not Found";
    case kPathNotFound: return "Path Not Found";
    case kTooManyOpenFiles: return "Too Many Open Files";
    case kAccessDenied: return "Access Denied";
    case kInsufficientMemory: return "Insufficient Memory";
    case kFileIsAlreadyLocked: return "File Is Already Locked";
    case kRecordNotAvailable: return "Record Not Available";
    case kRecordNotFound: return "Record Not Found";
    case kInvalidDataFile: return "Invalid Data File";
    case kFileNotOpen: return "File Not Open";
    case kDiskFull: return "Disk Full";
    case kCreatesDuplicateKey: return "Creates Duplicate Key";
    case kRecordIsAlreadyHeld: return "Record Is Already Held";
    case kInvalidFilename: return "Invalid Filename";
    case kKeyFileMustBeRebuilt: return "Key File Must Be Rebuilt";
    case kInvalidRecordDeclaration: return "Invalid Record Declaration";
    case kUnableToLogTransaction: return "Unable To Log Transaction";
    case kFileAlreadyOpen: return "File Already Open";
    case kNoCreateAttribute: return "No Create Attribute";
    case kLogoutAlreadyActive: return "LOGOUT Already Active";
    case kExclusiveAccessRequired: return "Exclusive Access Required";
    case kInvalidFieldTypeDescriptor: return "Invalid Field Type Descriptor";
    case kInvalidIndexString: return "Invalid Index String";
    case kUnsupportedDataTypeInFile: return "Unsupported Data Type In File";
    case kUnsupportedFileDriverFunction: return "Unsupported File Driver Function";
    case kRecordChangedByAnotherStation: return "Record Changed By Another Station";
    // kUnknownErrorPosted (81) has no case of its own and gets its text here.
    default: return "Unknown Error Posted";
  }
}

}  // namespace zdb
