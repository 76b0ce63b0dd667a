#include "runtime/halt.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/message_box.h"

namespace runtime {

namespace {

// Every file write has been synced already; no window must run on after this.
void endProcess(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

HaltExit& haltExit() {
  static HaltExit exit = endProcess;
  return exit;
}

}  // namespace

void setHaltExit(HaltExit exit) { haltExit() = exit ? std::move(exit) : HaltExit(endProcess); }

QCoro::Task<void> halt(QString text, int status) {
  co_await message(text, QStringLiteral("Halt"), Icon::kHand, kOk);
  haltExit()(status);
}

}  // namespace runtime
