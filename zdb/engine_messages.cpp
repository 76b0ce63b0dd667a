/*
 * Keeps one process-wide handler, built on first use so that it can be installed during static
 * initialization, and calls it before showEngineMessage() returns.
 */
#include "zdb/engine_messages.h"

#include <cstdio>

namespace zdb {
namespace {

MessageBoxHandler& handler() {
  static MessageBoxHandler instance;
  return instance;
}

}  // namespace

void setMessageBoxHandler(MessageBoxHandler newHandler) { handler() = std::move(newHandler); }

void showEngineMessage(const std::string& title, const std::string& text) {
  if (handler()) {
    handler()(title, text);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

}  // namespace zdb
