/*
 * Remembers the last posted file error; a code of 0 empties the error text but leaves the file
 * label of the earlier failure in place.
 */
#include "shell/runtime/file_error.h"

#include "zdb/error_codes.h"

namespace runtime {

namespace {
int lastCode = 0;
std::string lastFile;
}  // namespace

void postFileError(int code, std::string_view fileLabel) {
  lastCode = code;
  if (code != 0) lastFile = std::string(fileLabel);
}

int errorCode() { return lastCode; }

std::string errorText() { return lastCode == 0 ? std::string() : std::string(zdb::errorText(lastCode)); }

std::string errorFile() { return lastFile; }

}  // namespace runtime
