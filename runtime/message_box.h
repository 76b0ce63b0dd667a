// Message boxes awaited without a nested event loop. While a box is up the
// windows of its thread refuse input; other threads' windows stay live, so
// boxes of several threads can be answered in any order.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace runtime {

enum Button : int { kOk = 1, kYes = 2, kNo = 4, kRetry = 16, kCancel = 64 };

enum class Icon { kNone, kInformation, kExclamation, kQuestion, kHand };

// Returns the button pressed. Closing the box by its close box (or Esc)
// counts as Cancel when the box has it, otherwise as the default button.
// The box stands centred on `over`, by default the newest window of the
// calling thread (the window that raised it), else on the frame.
QCoro::Task<int> message(QString text, QString caption = {}, Icon icon = Icon::kNone,
                         int buttons = kOk, int defaultButton = 0, QWidget* over = nullptr);

// The top-level widget of the calling thread's newest open window, or null.
QWidget* raisingWindow();

}  // namespace runtime
