// The top-level widgets of the three window kinds. Each turns the user's
// close request (close box, system menu, Esc in a dialog) into a call back to
// its window, which posts a close event instead of closing at once: the
// procedure's loop decides.
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <functional>

namespace runtime {

using CloseRequest = std::function<void()>;

class FrameWidget : public QMainWindow {
 public:
  FrameWidget();
  QMdiArea* mdiArea() const { return mdiArea_; }
  CloseRequest onCloseRequest;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QMdiArea* mdiArea_;
};

class MdiChildWidget : public QMdiSubWindow {
 public:
  using QMdiSubWindow::QMdiSubWindow;
  CloseRequest onCloseRequest;

 protected:
  void closeEvent(QCloseEvent* event) override;
};

class DialogWidget : public QDialog {
 public:
  using QDialog::QDialog;
  CloseRequest onCloseRequest;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
};

// The application frame while it is open, or null.
FrameWidget* appFrame();
void setAppFrame(FrameWidget* frame);

// The widget new boxes and dialogs belong to: the frame when it is open.
QWidget* dialogParent();

}  // namespace runtime
