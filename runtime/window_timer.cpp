// Windows: the timer that posts timer events to the window's loop. Like a
// system timer it does not pile up: while one timer event waits in the
// queue, the next tick posts none.
#include <QTimer>
#include <algorithm>

#include "runtime/window.h"

namespace runtime {

void Window::setTimer(int milliseconds) {
  if (milliseconds <= 0) {
    if (timer_) timer_->stop();
    return;
  }
  if (!timer_) {
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] {
      const bool waiting = std::any_of(queue_.begin(), queue_.end(),
                                       [](const Event& e) { return e.code == event::kTimer; });
      if (!waiting) post(event::kTimer);
    });
  }
  timer_->start(milliseconds);
}

}  // namespace runtime
