#include "runtime/message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <map>

#include "runtime/dialog_wait.h"
#include "runtime/thread.h"
#include "runtime/window_widgets.h"

namespace runtime {

namespace {

struct ButtonKind {
  int code;
  QMessageBox::StandardButton standard;
};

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

}  // namespace

QCoro::Task<int> message(QString text, QString caption, Icon icon, int buttons, int defaultButton) {
  auto thread = currentThread();
  if ((buttons & (kOk | kYes | kNo | kRetry | kCancel)) == 0) buttons = kOk;

  auto* box = new QMessageBox(dialogParent());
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
  box->setEscapeButton(cancelWidget ? cancelWidget : defaultWidget);

  if (thread) thread->pushSurface(box, [box](bool enabled) { box->setEnabled(enabled); });
  box->show();
  co_await finished(box);

  auto pressed = codes.find(box->clickedButton());
  const int code = pressed != codes.end() ? pressed->second : codes[box->escapeButton()];
  if (thread) thread->removeSurface(box);
  box->deleteLater();
  resumeThread(thread);
  co_return code;
}

}  // namespace runtime
