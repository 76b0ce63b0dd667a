/*
 * Provides the top-level widgets, which never close by themselves: a close event is ignored and
 * passed on as a request, and the owning window decides. The pointer to the current frame is
 * shared by all windows and is null while no frame is open.
 */
#include "shell/runtime/window_widgets.h"

#include <QCloseEvent>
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
  mdiArea_->setBackground(palette().brush(QPalette::Dark));
  setCentralWidget(mdiArea_);
  statusBar()->setSizeGripEnabled(true);
}

void FrameWidget::closeEvent(QCloseEvent* event) { askToClose(event, onCloseRequest); }
void MdiChildWidget::closeEvent(QCloseEvent* event) { askToClose(event, onCloseRequest); }
void DialogWidget::closeEvent(QCloseEvent* event) { askToClose(event, onCloseRequest); }

// Qt calls this when Escape is pressed, without a close event. The base method is not called, so
// the dialog stays up until its window closes it.
void DialogWidget::reject() {
  if (onCloseRequest) onCloseRequest();
}

FrameWidget* appFrame() { return theFrame; }
void setAppFrame(FrameWidget* frame) { theFrame = frame; }
QWidget* dialogParent() { return theFrame; }

}  // namespace runtime
