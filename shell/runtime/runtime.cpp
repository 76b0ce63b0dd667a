#include "shell/runtime/runtime.h"

#include <QCoreApplication>

#include "shell/runtime/control.h"
#include "shell/runtime/message_box.h"
#include "zdb/internal_error.h"

namespace runtime {

namespace {

QCoro::Task<void> showRuntimeError(std::string title, std::string text) {
  co_await message(fromAnsi(text), fromAnsi(title), Icon::kHand, kOk);
}

QCoro::Task<void> runAndQuit(Procedure first) {
  co_await first();
  QCoreApplication::exit(0);
}

}  // namespace

void initialiseRuntime() {
  zdb::setRuntimeErrorHandler([](const std::string& title, const std::string& text) {
    // Reported from inside code that goes on at once: the box comes up as a
    // thread of its own.
    start([title, text] { return showRuntimeError(title, text); });
  });
}

void runProgram(Procedure first) {
  start([first] { return runAndQuit(first); });
}

}  // namespace runtime
