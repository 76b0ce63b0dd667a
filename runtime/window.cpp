// Windows: construction, the list of open windows, opening and closing.
// Building the widgets, the event loop and the properties live in
// window_build.cpp, window_events.cpp and window_properties.cpp.
#include "runtime/window.h"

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

void Window::setInputEnabled(bool enabled) {
  if (frame_) frame_->menuBar()->setEnabled(enabled);  // its child windows are other threads'
  else if (container_) container_->setEnabled(enabled);
}

}  // namespace runtime
