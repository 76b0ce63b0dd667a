/*
 * Shows a message box and suspends the calling coroutine until it is answered, then returns the
 * code of the chosen button. The box is placed over a given widget, the thread's newest window or
 * the dialog parent, in that order of preference. While it is up it is registered as a surface of
 * the calling thread, and it is removed again before the caller continues.
 */
#include "runtime/message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <map>

#include "runtime/dialog_wait.h"
#include "runtime/thread.h"
#include "runtime/window.h"
#include "runtime/window_widgets.h"

namespace runtime {

namespace {

struct ButtonKind {
  int code;
  QMessageBox::StandardButton standard;
};

// The order matters: the first requested entry becomes the default when the caller names none, so
// kNo with kCancel defaults to No.
constexpr ButtonKind kButtons[] = {
    {kOk, QMessageBox::Ok},       {kYes, QMessageBox::Yes},       {kNo, QMessageBox::No},
    {kRetry, QMessageBox::Retry}, {kCancel, QMessageBox::Cancel},
};

QMessageBox::Icon boxIcon(Icon icon) {
  switch (icon) {
    case Icon::kInformation: return QMessageBox::Information;
    case Icon::kExclamation: return QMessageBox::Warning;
    case Icon::kQuestion: return QMessageBox::Question;
    case Icon::kHand: return QMessageBox::Critical;
    case Icon::kNone: break;
  }
  return QMessageBox::NoIcon;
}

// Centred on the window, kept on its screen.
void centreOn(QMessageBox* box, QWidget* over) {
  if (!over) return;
  // Frames with frames: a top-level widget moves by its frame's corner.
  const QPoint centre = over->isWindow() ? over->frameGeometry().center() : over->mapToGlobal(over->rect().center());
  QRect place(QPoint(), box->frameGeometry().size());
  place.moveCenter(centre);
  if (QScreen* screen = over->screen()) {
    const QRect room = screen->availableGeometry();
    // With a screen from 0 to 1919 and a box 400 wide, a left edge of 1700 moves back to 1519. The
    // inner max keeps the upper bound from falling below the lower one, which std::clamp forbids;
    // a box wider than the screen starts at its left edge.
    place.moveLeft(std::clamp(place.left(), room.left(), std::max(room.left(), room.right() - place.width())));
    place.moveTop(std::clamp(place.top(), room.top(), std::max(room.top(), room.bottom() - place.height())));
  }
  box->move(place.topLeft());
}

}  // namespace

// Searches from the back of the list, where the newest windows are, and skips those without a top
// widget.
QWidget* raisingWindow() {
  const auto thread = currentThread();
  if (!thread) return nullptr;
  const auto& windows = Window::openWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if ((*it)->thread() == thread && (*it)->topWidget()) return (*it)->topWidget();
  return nullptr;
}

// The texts are taken by value because they must outlive the caller's temporaries if the task is
// suspended. The widget `over` is used only before the wait, so it may be gone afterwards.
QCoro::Task<int> message(QString text, QString caption, Icon icon, int buttons, int defaultButton, QWidget* over) {
  auto thread = currentThread();
  if (!over) over = raisingWindow();
  if (!over) over = dialogParent();
  // A value with none of the known bits, such as 8, would give a box without buttons of ours, so
  // it becomes kOk.
  if ((buttons & (kOk | kYes | kNo | kRetry | kCancel)) == 0) buttons = kOk;

  auto* box = new QMessageBox(dialogParent());
  // Qt's modality would block windows of other threads as well; the surface pushed below concerns
  // the calling thread alone.
  box->setWindowModality(Qt::NonModal);
  box->setWindowTitle(caption);
  box->setText(text);
  box->setIcon(boxIcon(icon));

  std::map<QAbstractButton*, int> codes;
  QAbstractButton* defaultWidget = nullptr;
  QAbstractButton* cancelWidget = nullptr;
  QAbstractButton* firstWidget = nullptr;
  for (const ButtonKind& kind : kButtons) {
    if (!(buttons & kind.code)) continue;
    QPushButton* button = box->addButton(kind.standard);
    codes[button] = kind.code;
    if (!firstWidget) firstWidget = button;
    if (kind.code == defaultButton) defaultWidget = button;
    if (kind.code == kCancel) cancelWidget = button;
  }
  if (!defaultWidget) defaultWidget = firstWidget;
  box->setDefaultButton(static_cast<QPushButton*>(defaultWidget));
  // Esc and the close box need a button to stand for; the default one takes that part when Cancel
  // is not offered.
  box->setEscapeButton(cancelWidget ? cancelWidget : defaultWidget);

  if (thread) thread->pushSurface(box, [box](bool enabled) { box->setEnabled(enabled); });
  // Placed once shown: only then has the box laid out its final size. Both
  // happen before anything is painted.
  box->show();
  centreOn(box, over);
  co_await finished(box);

  auto pressed = codes.find(box->clickedButton());
  // Without a click on a known button the escape button's code counts; it is always in the map.
  const int code = pressed != codes.end() ? pressed->second : codes[box->escapeButton()];
  if (thread) thread->removeSurface(box);
  // Deleted later, since the wait may have been ended from within one of the box's own signals.
  box->deleteLater();
  resumeThread(thread);
  co_return code;
}

}  // namespace runtime
