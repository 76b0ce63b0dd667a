// The error state of the last file operation: its code (0 after success), the
// code's text and the label of the file that failed, as windows, messages and
// reports read it. It is the storage engine's own error state, seen through
// the runtime; plain C++, so layers without Qt post into it too.
#pragma once

#include <string>
#include <string_view>

namespace runtime {

// A file operation ended with `code` on the file `fileLabel` (0: success,
// which keeps the label of the last failure).
void postFileError(int code, std::string_view fileLabel = {});

int errorCode();
std::string errorText();     // the code's message, empty after success
std::string errorFile();     // label of the file of the last error

}  // namespace runtime
