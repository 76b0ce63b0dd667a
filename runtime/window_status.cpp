// Windows: the zones of the status bar. Zone 1 shows the messages of menu
// items and controls; the others hold what the procedure puts there.
#include <QAction>
#include <QLabel>
#include <QStatusBar>

#include "runtime/window.h"

namespace runtime {

void Window::buildStatusZones() {
  // Zone 1 is the bar's own message area, so labels start at zone 2 and zone n sits at index n -
  // 2. With statusZones at 3, zones 2 and 3 take indexes 0 and 1.
  for (int zone = 2; zone <= definition_.statusZones; ++zone) {
    auto* label = new QLabel(statusBar_);
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 8);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    // Permanent widgets stay visible while showMessage puts up a temporary text.
    statusBar_->addPermanentWidget(label);
    statusZones_.push_back(label);
  }
}

// A zone that was never built is ignored.
void Window::setStatusText(int zone, const QString& text) {
  if (zone == 1) {
    showStatus(text);
  } else if (zone >= 2 && zone - 2 < static_cast<int>(statusZones_.size())) {
    statusZones_[zone - 2]->setText(text);
  }
}

QString Window::statusText(int zone) const {
  if (zone == 1) return statusBar_ ? statusBar_->currentMessage() : QString();
  if (zone >= 2 && zone - 2 < static_cast<int>(statusZones_.size())) return statusZones_[zone - 2]->text();
  return {};
}

// Sets the status tip, which Qt sends as a StatusTip event when the mouse enters the widget or the
// item is highlighted.
void Window::setStatusMessage(int field, const QString& message) {
  if (QAction* item = menuItem(field)) item->setStatusTip(message);
  else if (Control* c = control(field)) c->widget()->setStatusTip(message);
}

QString Window::statusMessage(int field) const {
  if (QAction* item = menuItem(field)) return item->statusTip();
  if (Control* c = control(field)) return c->widget()->statusTip();
  return {};
}

}  // namespace runtime
