// Broken invariants inside the engine ("Internal error : zdbbt line N").
//
// A check that fails throws InternalError; the engine's entry point (and any
// other outermost caller, such as the command-line tool) catches it, reports it
// through the run-time error report and turns it into a failed operation, so a
// damaged file never crashes the process or loops forever.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace zdb {

class InternalError : public std::runtime_error {
 public:
  explicit InternalError(int check);
  int check() const { return check_; }

 private:
  int check_;
};

// "Internal error : zdbbt line " + the check number.
std::string internalErrorMessage(int check);

[[noreturn]] void failCheck(int check);

// The run-time error report: a title ("Runtime error") and a message. The
// window runtime installs a handler that shows a message box; tests install one
// that records. Without a handler the report goes to standard error.
using RuntimeErrorHandler = std::function<void(const std::string& title, const std::string& message)>;
void setRuntimeErrorHandler(RuntimeErrorHandler handler);
void reportRuntimeError(const std::string& message);

// The same report for a fault found in one file, whose full path it names:
// the window runtime tells the user which file is damaged and what to do
// about it. Without a handler of its own it goes to the plain report.
using DamagedFileHandler =
    std::function<void(const std::string& title, const std::string& message, const std::string& path)>;
void setDamagedFileHandler(DamagedFileHandler handler);
void reportRuntimeError(const std::string& message, const std::string& path);

}  // namespace zdb
