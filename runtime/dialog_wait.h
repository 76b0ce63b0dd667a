// Awaiting a dialog's end without a nested event loop: `co_await
// finished(dialog)` gives the dialog's result code. The waiting coroutine
// resumes from the event loop, never inside the dialog's own call stack.
//
// QCoro's signal awaiter is not used for this: an emission queued after the
// first would reach the awaiter after it has been freed.
#pragma once

#include <QDialog>
#include <QMetaObject>
#include <coroutine>

namespace runtime {

class DialogFinished {
 public:
  explicit DialogFinished(QDialog* dialog) : dialog_(dialog) {}

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    connection_ = QObject::connect(dialog_, &QDialog::finished, dialog_, [this, waiting](int result) {
      QObject::disconnect(connection_);
      result_ = result;
      QMetaObject::invokeMethod(dialog_, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    });
  }
  int await_resume() const noexcept { return result_; }

 private:
  QDialog* dialog_;
  QMetaObject::Connection connection_;
  int result_ = 0;
};

inline DialogFinished finished(QDialog* dialog) { return DialogFinished(dialog); }

}  // namespace runtime
