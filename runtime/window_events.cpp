// Windows: the event loop with its default actions, the close-down of the
// frame, the accept-all pass and the refusal of input that does not parse.
#include "runtime/window.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "runtime/desktop.h"
#include "runtime/window_widgets.h"

namespace runtime {

// --- the event loop -------------------------------------------------------

void Window::post(int code, int field) { post(Event{.code = code, .field = field}); }

void Window::post(Event event) {
  if (!open_) return;
  queue_.push_back(std::move(event));
  wakeLater();
}

void Window::wakeLater() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (auto waiting = std::exchange(waiting_, {})) waiting.resume();
      },
      Qt::QueuedConnection);
}

QCoro::Task<bool> Window::accept() {
  finishEvent();
  while (open_) {
    if (auto next = nextEvent()) {
      current_ = *next;
      cycled_ = false;
      resumeThread(thread_);
      co_return true;
    }
    co_await NextEventAwaiter{this};
  }
  resumeThread(thread_);
  co_return false;
}

// The default action of the event just handled, unless its handler cycled.
void Window::finishEvent() {
  if (cycled_) {
    if (current_.code == event::kCloseDown)  // a window refused to close down
      for (Window* window : openWindows()) window->closeDownPending_ = false;
    return;
  }
  cycled_ = true;
  if (current_.code != event::kCloseWindow && current_.code != event::kCloseDown) return;
  if (frame_ && openWindows().size() > 1) {
    frameCloseRequested();
    return;
  }
  close();
}

// The frame closes last: every other window is asked to close down first.
void Window::frameCloseRequested() {
  closeDownPending_ = true;
  for (Window* window : openWindows())
    if (window != this) window->post(event::kCloseDown);
}

void Window::activated() {
  if (!open_) return;
  if (std::exchange(activatedOnce_, true)) post(event::kGainFocus);
}

void Window::childClosed() {
  if (openWindows().size() == 1 && openWindows().front() == this) {
    closeDownPending_ = false;
    post(event::kCloseWindow);
  }
}

std::optional<Event> Window::nextEvent() {
  if (acceptingAll_) {
    if (auto step = passStep()) return step;
  }
  if (queue_.empty()) return std::nullopt;
  Event next = queue_.front();
  queue_.pop_front();
  return next;
}

void Window::acceptAll() {
  acceptingAll_ = true;
  passIndex_ = 0;
}

std::optional<Event> Window::passStep() {
  while (passIndex_ < controls_.size()) {
    Control& control = *controls_[passIndex_++];
    if (!control.takesInput() || !control.widget()->isEnabled() || control.hiddenByProgram) continue;
    Control::Outcome outcome = control.store();
    if (!outcome.ok) {
      acceptingAll_ = false;
      refuse(control, outcome.message);
      return std::nullopt;
    }
    clearRefusal(control);
    return Event{event::kAccepted, control.field()};
  }
  acceptingAll_ = false;
  return Event{event::kCompleted, 0};
}

bool Window::property(int property) const {
  return property == kPropAcceptAll && acceptingAll_;
}

// --- input checks ---------------------------------------------------------

bool Window::validate(Control& control) {
  if (!control.modified() && refused_ != &control) return true;
  Control::Outcome outcome = control.store();
  if (!outcome.ok) {
    refuse(control, outcome.message);
    return false;
  }
  clearRefusal(control);
  post(event::kAccepted, control.field());
  return true;
}

void Window::refuse(Control& control, const std::string& message) {
  refused_ = &control;
  QWidget* widget = control.widget();
  select(control.field());
  messageLabel_->setText(fromAnsi(message));
  messageLabel_->adjustSize();
  QPoint below = widget->geometry().bottomLeft() + QPoint(0, 2);
  below.setX(std::min(below.x(), std::max(0, surface_->width() - messageLabel_->width())));
  if (below.y() + messageLabel_->height() > surface_->height())
    below.setY(widget->geometry().top() - messageLabel_->height() - 2);
  messageLabel_->move(below);
  messageLabel_->show();
  messageLabel_->raise();
  showStatus(messageLabel_->text());
  beep();
  // The focus may be on its way to another control; bring it back once it has
  // moved. Moving to another window (another thread's) is left alone.
  QPointer<QWidget> guarded(widget);
  QPointer<QWidget> window(top_);
  QTimer::singleShot(0, widget, [guarded, window] {
    if (!guarded || !window) return;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || window->isAncestorOf(focus)) guarded->setFocus(Qt::OtherFocusReason);
  });
}

void Window::clearRefusal(Control& control) {
  if (refused_ != &control) return;
  refused_ = nullptr;
  messageLabel_->hide();
  showStatus(QString());
}

QString Window::message() const {
  return messageLabel_ && messageLabel_->isVisible() ? messageLabel_->text() : QString();
}

bool Window::eventFilter(QObject* watched, QEvent* event) {
  if (watched == container_ && event->type() == QEvent::StatusTip && statusBar_) {
    statusBar_->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  if (watched == top_ && event->type() == QEvent::WindowActivate && !qobject_cast<QMdiSubWindow*>(top_.data())) {
    activated();
    return false;
  }
  if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) return false;
  auto it = std::find_if(controls_.begin(), controls_.end(),
                         [watched](const auto& c) { return c->widget() == watched; });
  if (it == controls_.end()) return false;
  Control& control = **it;
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  if (event->type() == QEvent::FocusIn) {
    if (!control.definition().status.isEmpty()) showStatus(control.definition().status);
    // The focus coming back from a closed popup (a drop list's) or with its
    // window made active again (a lookup list closed) is no new selection.
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) post(event::kSelected, control.field());
  } else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
    validate(control);
  }
  return false;
}

}  // namespace runtime
