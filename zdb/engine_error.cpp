#include "zdb/engine_error.h"

#include "zdb/error_codes.h"

namespace zdb {
namespace {

int code_ = 0;
const FileDeclaration* file_ = nullptr;

}  // namespace

int lastErrorCode() { return code_; }
std::string_view lastErrorText() { return code_ == 0 ? std::string_view() : errorText(code_); }
const FileDeclaration* lastErrorFile() { return file_; }

void clearErrorState() { code_ = 0; }

void postError(int code, const FileDeclaration* file) {
  code_ = code;
  file_ = file;
}

}  // namespace zdb
