// Message boxes the engine itself shows (title and text), through a handler
// the window runtime installs; without one the message goes to standard error.
#pragma once

#include <functional>
#include <string>

namespace zdb {

using MessageBoxHandler = std::function<void(const std::string& title, const std::string& text)>;
void setMessageBoxHandler(MessageBoxHandler handler);
void showEngineMessage(const std::string& title, const std::string& text);

}  // namespace zdb
