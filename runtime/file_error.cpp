#include "runtime/file_error.h"

#include "zdb/engine_error.h"

// The engine keeps the one record of how the last file operation ended; the
// runtime's service reads and posts through it, so windows and messages never
// see a second, stale copy.
namespace runtime {

void postFileError(int code, std::string_view fileLabel) { zdb::postError(code, fileLabel); }

int errorCode() { return zdb::lastErrorCode(); }

std::string errorText() { return std::string(zdb::lastErrorText()); }

std::string errorFile() { return zdb::lastErrorFileLabel(); }

}  // namespace runtime
