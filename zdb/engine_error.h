// The engine's error state: the code the last file operation left (0 for
// success), its message text, and the declaration of the file of the last
// error. The entry point posts here; the window runtime reads it (its
// ErrorCode(), Error() and ErrorFile() read these three).
#pragma once

#include <string_view>

namespace zdb {

struct FileDeclaration;

// The code of the last operation, 0 when it succeeded.
int lastErrorCode();
// Its text ("" for 0).
std::string_view lastErrorText();
// The declaration of the last failing operation (null before any failure, or
// when the failure belonged to no file).
const FileDeclaration* lastErrorFile();

// Entry point side.
void clearErrorState();
void postError(int code, const FileDeclaration* file);

}  // namespace zdb
