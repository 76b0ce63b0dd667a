// Halt: a box captioned "Halt" with the text, then the process ends. The
// ending is a hook so that tests can watch it happen instead of dying.
#pragma once

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

namespace runtime {

using HaltExit = std::function<void(int status)>;

// Replaces the ending (by default the process exits with the status).
void setHaltExit(HaltExit exit);

QCoro::Task<void> halt(QString text, int status = 1);

}  // namespace runtime
