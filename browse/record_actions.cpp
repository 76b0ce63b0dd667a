// The command keys of a list and the record actions of a browse: Insert,
// Change, Delete through the update form, Select and Close, each after
// re-reading the highlighted records.
#include <QString>

#include "browse/browse_window.h"
#include "runtime/call_state.h"
#include "runtime/events.h"
#include "runtime/list_events.h"
#include "runtime/popup_menu.h"

namespace browse {

namespace {

// The popup's items, those whose form is missing disabled.
QString popupItems(const PageList& list) {
  const QString off = list.formAvailable() ? QString() : QStringLiteral("~");
  return off + "Add a Record|" + off + "Change Highlighted Record|" + off + "Delete Highlighted Record";
}

}  // namespace

QCoro::Task<void> BrowseWindow::handleListKey(PageList& list) {
  runtime::ListControl* control = list.list();
  if (!control) co_return;
  const runtime::ListControl::KeyNotification key = control->takeKey();
  const int keyCode = key.code;
  const ListSettings& settings = list.settings();
  if (list.page().empty()) {
    list.postNewSelection();
    co_return;
  }
  switch (keyCode) {
    case runtime::key::kDoubleClick:
      if (localRequest == call::kSelect && settings.selectsOnDoubleClick) {
        postAccepted(settings_.selectButton);
        co_return;  // the window is about to close
      }
      postAccepted(settings.changeButton);
      break;
    case runtime::key::kInsert:
      postAccepted(settings.insertButton);
      break;
    case runtime::key::kDelete:
      postAccepted(settings.deleteButton);
      break;
    case runtime::key::kCtrlEnter:
      postAccepted(settings.changeButton);
      break;
    case runtime::key::kRightButton:
      if (settings.popupMenu) {
        const int item = co_await runtime::popupMenu(popupItems(list));
        if (item != 0) fetchAll();
        if (item == 1) co_await insertAction(list);
        else if (item == 2) co_await changeAction(list);
        else if (item == 3) co_await deleteAction(list);
      }
      break;
    default:
      list.locatorKey(keyCode, key.character);
      break;
  }
  list.postNewSelection();
}

QCoro::Task<void> BrowseWindow::handleButton(int field) {
  if (field == settings_.selectButton || field == settings_.closeButton) {
    fetchAll();
    localResponse = field == settings_.selectButton ? call::kCompleted : call::kCancelled;
    window_->post(runtime::event::kCloseWindow);
    co_return;
  }
  for (auto& list : lists_) {
    const ListSettings& settings = list->settings();
    if (field != settings.insertButton && field != settings.changeButton && field != settings.deleteButton) continue;
    if (!list->formAvailable()) co_return;  // a key posted to a button that has no form
    fetchAll();
    if (field == settings.insertButton) co_await insertAction(*list);
    else if (field == settings.changeButton) co_await changeAction(*list);
    else co_await deleteAction(*list);
    co_return;
  }
  if (settings_.onAccepted) settings_.onAccepted(*this, field);
}

// The record buffers are shared with every other thread: what the page shows
// is read again before any action trusts it.
void BrowseWindow::fetchAll() {
  for (auto& list : lists_) list->fetchHighlighted();
}

QCoro::Task<void> BrowseWindow::runForm(PageList& list) {
  CallRequest = localRequest;
  const runtime::Procedure* form = list.settings().form;
  if (form && *form) {
    co_await (*form)();
    localResponse = CallResponse;
  } else {
    CallRequest = 0;  // no form to take the request over
    localResponse = call::kCancelled;
  }
}

QCoro::Task<void> BrowseWindow::insertAction(PageList& list) {
  list.forgetCurrent();
  data::clearRecord(list.file());
  data::clearMemos(list.file());
  if (list.settings().prepareInsert) list.settings().prepareInsert();
  localRequest = call::kInsert;
  co_await runForm(list);
  if (localResponse == call::kCompleted && list.rowCheck() == RowCheck::kKeep) {
    if (list.mode() == ReadingMode::kView) list.locate();
    else list.seekRow();
  }
  afterAction(list);
}

QCoro::Task<void> BrowseWindow::changeAction(PageList& list) {
  const std::size_t highlighted = list.highlight();
  const std::string highlightedPosition = list.page().row(highlighted) ? list.page().row(highlighted)->position : "";
  localRequest = call::kChange;
  co_await runForm(list);
  if (localResponse == call::kCompleted) {
    if (list.mode() == ReadingMode::kView) {
      if (list.rowCheck() == RowCheck::kKeep) list.locate();
    } else if (list.rowCheck() != RowCheck::kKeep) {
      list.setHighlight(highlighted);
    } else if (!samePosition(list.position(), highlightedPosition)) {
      list.seekRow();  // the key value changed: the record moved
    } else {
      list.reloadPage();
    }
  }
  afterAction(list);
}

QCoro::Task<void> BrowseWindow::deleteAction(PageList& list) {
  localRequest = call::kDelete;
  co_await runForm(list);
  if (localResponse == call::kCompleted) {
    list.page().remove(list.highlight());
    list.reloadPage();
  }
  afterAction(list);
}

void BrowseWindow::afterAction(PageList& list) {
  localRequest = entryRequest;
  if (!window_->isOpen()) return;  // closed down while the form ran
  window_->select(list.settings().list);
  if (list.mode() == ReadingMode::kKey) refreshAll = 1;
  syncWindow();
}

}  // namespace browse
