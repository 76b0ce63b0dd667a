/*
 * Turns failed engine checks into InternalError exceptions and hands run-time messages to
 * replaceable handlers. A report with a path prefers the damaged-file handler, falls back to the
 * plain one, and ends on standard error when neither is set.
 */
#include "zdb/internal_error.h"

#include <cstdio>
#include <utility>

namespace zdb {

namespace {
// Built on first use, so a handler can be installed even during static initialization.
RuntimeErrorHandler& handler() {
  static RuntimeErrorHandler h;
  return h;
}

DamagedFileHandler& damagedFileHandler() {
  static DamagedFileHandler h;
  return h;
}
}  // namespace

std::string internalErrorMessage(int check) {
  return "Internal error : zdbbt line " + std::to_string(check);
}

InternalError::InternalError(int check) : std::runtime_error(internalErrorMessage(check)), check_(check) {}

void failCheck(int check) { throw InternalError(check); }

void setRuntimeErrorHandler(RuntimeErrorHandler h) { handler() = std::move(h); }

void reportRuntimeError(const std::string& message) {
  if (handler()) {
    handler()("Runtime error", message);
  } else {
    std::fprintf(stderr, "Runtime error: %s\n", message.c_str());
  }
}

void setDamagedFileHandler(DamagedFileHandler h) { damagedFileHandler() = std::move(h); }

void reportRuntimeError(const std::string& message, const std::string& path) {
  // An empty path names no file, so it takes the plain report.
  if (damagedFileHandler() && !path.empty()) {
    damagedFileHandler()("Runtime error", message, path);
  } else {
    reportRuntimeError(message);
  }
}

}  // namespace zdb
