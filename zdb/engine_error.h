// The engine's error state, the one record of how the last file operation
// ended: its code (0 for success), the code's text, and the file of the last
// error (a success keeps it). The entry point posts here after every call;
// other layers that report file errors of their own post here too; the window
// runtime reads it (its errorCode(), errorText() and errorFile()).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zdb {

struct FileDeclaration;

// The code of the last operation, 0 when it succeeded.
int lastErrorCode();
// Its text ("" for 0).
std::string_view lastErrorText();
// The declaration of the last failing operation (null before any failure, or
// when the failure was posted with a label alone).
const FileDeclaration* lastErrorFile();
// The label of the file of the last error, as messages show it: the one posted
// with it, or the label the installed resolver gives its declaration (the
// declared file name without one).
std::string lastErrorFileLabel();

// The application's labels of its declarations ("zorb", "ASSOC", ...).
using FileLabelResolver = std::function<std::string(const FileDeclaration&)>;
void setFileLabelResolver(FileLabelResolver resolver);

void clearErrorState();
// Code 0 clears the code and keeps the file of the last error.
void postError(int code, const FileDeclaration* file);
void postError(int code, std::string_view fileLabel);

}  // namespace zdb
