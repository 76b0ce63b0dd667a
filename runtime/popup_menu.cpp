/*
 * Builds a menu from the item text, shows it and suspends the coroutine until the menu has hidden,
 * then returns the number stored by the chosen action.
 */
#include "runtime/popup_menu.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include "runtime/thread.h"
#include "runtime/window_widgets.h"

namespace runtime {

QCoro::Task<int> popupMenu(QString items) {
  auto thread = currentThread();
  auto* menu = new QMenu(dialogParent());
  int chosen = 0;
  const QStringList texts = items.split('|');
  // Disabled items count too: in "Open|~Save|Close", choosing Close returns 3. The actions write
  // to a local of the coroutine, which stays alive across the wait.
  for (int i = 0; i < texts.size(); ++i) {
    const bool disabled = texts[i].startsWith('~');
    QAction* action = menu->addAction(disabled ? texts[i].mid(1) : texts[i]);
    action->setEnabled(!disabled);
    QObject::connect(action, &QAction::triggered, menu, [&chosen, i] { chosen = i + 1; });
  }
  // The choice is made while the menu hides; the timer lets it arrive first.
  auto* done = new QTimer(menu);
  done->setSingleShot(true);
  QObject::connect(menu, &QMenu::aboutToHide, done, [done] { done->start(0); });
  menu->popup(QCursor::pos());
  co_await qCoro(done, &QTimer::timeout);
  resumeThread(thread);
  menu->deleteLater();
  co_return chosen;
}

}  // namespace runtime
