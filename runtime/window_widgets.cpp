/*
 * Builds the frame's child area and routes attempts to close a window into its onCloseRequest
 * callback. The widget stays open until other code closes it. One shared pointer, set through
 * setAppFrame, answers both appFrame and dialogParent.
 */
#include "runtime/window_widgets.h"

#include <QCloseEvent>
#include <QLinearGradient>
#include <QStatusBar>

namespace runtime {

namespace {
FrameWidget* theFrame = nullptr;

void askToClose(QCloseEvent* event, const CloseRequest& request) {
  event->ignore();
  if (request) request();
}
}  // namespace

FrameWidget::FrameWidget() : mdiArea_(new QMdiArea(this)) {
  mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QLinearGradient backdrop(0, 0, 0, 1);
  // Object mode scales the 0 to 1 coordinates to the area painted, so the gradient spans its full
  // height.
  backdrop.setCoordinateMode(QGradient::ObjectMode);
  backdrop.setColorAt(0, QColor(0x6d, 0x80, 0x96));
  backdrop.setColorAt(1, QColor(0x4a, 0x5a, 0x6e));
  mdiArea_->setBackground(backdrop);
  setCentralWidget(mdiArea_);
  statusBar()->setSizeGripEnabled(true);
}

void FrameWidget::closeEvent(QCloseEvent* event) { askToClose(event, onCloseRequest); }
void MdiChildWidget::closeEvent(QCloseEvent* event) { askToClose(event, onCloseRequest); }
void DialogWidget::closeEvent(QCloseEvent* event) { askToClose(event, onCloseRequest); }

// The base reject is not called, so Esc alone does not hide the dialog.
void DialogWidget::reject() {
  if (onCloseRequest) onCloseRequest();
}

FrameWidget* appFrame() { return theFrame; }
void setAppFrame(FrameWidget* frame) { theFrame = frame; }
QWidget* dialogParent() { return theFrame; }

}  // namespace runtime
