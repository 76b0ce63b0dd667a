// Windows: construction, the list of open windows, opening and closing.
// Building the widgets, the event loop and the properties live in
// window_build.cpp, window_events.cpp and window_properties.cpp.
#include "runtime/window.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>

#include "runtime/window_widgets.h"

namespace runtime {

namespace {

std::vector<Window*>& windowList() {
  static std::vector<Window*> windows;
  return windows;
}

// The layouts were drawn in Arial: where it is missing its metric-compatible
// twin stands in, so that every text keeps the room it was drawn in. The
// appointment form's heavy title face gets a bold serif no wider than it,
// not the system's wide sans serif. (A substitute already listed is not
// added again.)
void preferMetricCompatibleFonts() {
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Rockwell Extra Bold"), QStringLiteral("Liberation Serif"));
}

}  // namespace

QFont defaultWindowFont() {
  preferMetricCompatibleFonts();
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(9);
  return font;
}

const std::vector<Window*>& Window::openWindows() { return windowList(); }

Window::Window(WindowDefinition definition) : definition_(std::move(definition)) {
  thread_ = currentThread();
  if (!thread_) thread_ = std::make_shared<Thread>(0, 0);
}

Window::~Window() {
  close();
}

// --- opening and closing --------------------------------------------------

void Window::open() {
  if (open_) return;
  activatedOnce_ = false;
  buildTop();
  buildControls();
  display();
  open_ = true;
  windowList().push_back(this);
  thread_->pushSurface(this, [this](bool enabled) { setInputEnabled(enabled); });
  top_->show();
  top_->activateWindow();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(top_.data())) appFrame()->mdiArea()->setActiveSubWindow(sub);
  post(event::kOpenWindow);
}

void Window::close() {
  if (!open_) return;
  open_ = false;
  auto& windows = windowList();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  thread_->removeSurface(this);
  if (frame_ && appFrame() == frame_) setAppFrame(nullptr);
  if (timer_) timer_->stop();
  statusZones_.clear();
  controls_.clear();
  menuItems_.clear();
  sheets_.clear();
  refused_ = nullptr;
  container_ = nullptr;
  menuBar_ = nullptr;
  statusBar_ = nullptr;
  if (top_) {
    top_->removeEventFilter(this);
    top_->hide();
    top_->deleteLater();
  }
  wakeLater();  // the loop waiting in accept() ends
  for (Window* window : windows)
    if (window->closeDownPending_) window->childClosed();
}

// Disabling the controls takes the focus from them; the window gets it back
// when the newer window of its thread goes, and is made active again as the
// window that opened the one just closed, unless the user has gone to
// another window meanwhile. Both come as a return to the window, not as the
// user entering the control anew.
void Window::setInputEnabled(bool enabled) {
  if (frame_) {
    frame_->menuBar()->setEnabled(enabled);  // its child windows are other threads'
    return;
  }
  if (!container_) return;
  if (!enabled) {
    focusBeforeDisabled_ = top_->focusWidget();
    container_->setEnabled(false);
    return;
  }
  container_->setEnabled(true);
  if (focusBeforeDisabled_ && !top_->focusWidget()) focusBeforeDisabled_->setFocus(Qt::ActiveWindowFocusReason);
  QMetaObject::invokeMethod(top_, [top = top_] { activateAgain(top); }, Qt::QueuedConnection);
}

// Unless another window is active now. For a dialog the frame does not count:
// every dialog is owned by the frame, which a window manager activates when
// one of them closes.
void Window::activateAgain(QWidget* top) {
  if (!top || !top->isVisible()) return;
  QWidget* active = QApplication::activeWindow();
  const bool elsewhere = active && active->isVisible() && active != top->window();
  auto* sub = qobject_cast<QMdiSubWindow*>(top);
  if (elsewhere && (sub || active != dialogParent())) return;
  top->activateWindow();
  if (sub) sub->mdiArea()->setActiveSubWindow(sub);
}

}  // namespace runtime
