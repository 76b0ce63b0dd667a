/*
 * Holds a single process-wide error record that the post functions overwrite and the query
 * functions read, so a reader sees just the latest code together with the file of the latest
 * failure.
 */
#include "zdb/engine_error.h"

#include "zdb/declaration.h"
#include "zdb/error_codes.h"

namespace zdb {
namespace {

struct ErrorState {
  int code = 0;
  // Not owned: lastErrorFileLabel() dereferences it later, so the declaration must outlive its
  // stay here.
  const FileDeclaration* file = nullptr;
  std::string label;  // for a post without a declaration
  FileLabelResolver resolver;
};

ErrorState& state() {
  static ErrorState instance;
  return instance;
}

}  // namespace

int lastErrorCode() { return state().code; }
std::string_view lastErrorText() { return state().code == 0 ? std::string_view() : errorText(state().code); }
const FileDeclaration* lastErrorFile() { return state().file; }

std::string lastErrorFileLabel() {
  const ErrorState& s = state();
  if (s.file == nullptr) return s.label;
  return s.resolver ? s.resolver(*s.file) : s.file->fileName;
}

void setFileLabelResolver(FileLabelResolver resolver) { state().resolver = std::move(resolver); }

void clearErrorState() { state().code = 0; }

void postError(int code, const FileDeclaration* file) {
  state().code = code;
  if (code == 0) return;
  state().file = file;
  state().label.clear();
}

void postError(int code, std::string_view fileLabel) {
  state().code = code;
  if (code == 0) return;
  // The pointer must be reset, because lastErrorFileLabel() prefers it and would ignore the new
  // label.
  state().file = nullptr;
  state().label = std::string(fileLabel);
}

}  // namespace zdb
