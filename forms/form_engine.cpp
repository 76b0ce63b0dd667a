#include "forms/form_engine.h"

#include <memory>
#include <string>

#include "data/checked_update.h"
#include "data/entry_image.h"
#include "data/file_use.h"
#include "data/show_warning.h"
#include "runtime/call_state.h"
#include "runtime/desktop.h"
#include "runtime/events.h"
#include "runtime/message_box.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"

namespace forms {

namespace {

namespace event = runtime::event;

constexpr int kCreatesDuplicateKey = 40;

// The standard warnings the forms raise.
constexpr int kWarnInsertFailed = 14;
constexpr int kWarnUpdateFailed = 16;
constexpr int kWarnDeleteFailed = 18;
constexpr int kWarnDuplicateKey = 24;
constexpr int kWarnConfirmDelete = 32;
constexpr int kWarnSaveChanges = 33;

QCoro::Task<int> warning(int number, std::string_view text = {}) {
  return data::ShowWarning(number, std::string(text));
}

// A control the user typed into whose text is not stored yet.
bool holdsTyping(const runtime::Window& window, int field) {
  const runtime::Control* control = window.control(field);
  return control && control->takesInput() && control->modified();
}

// One call of an update form, from entry to return.
//
// Every await stands as a statement or an initializer of its own: awaits
// nested in loop conditions or co_return expressions resumed through broken
// handles under GCC 12.
class UpdateForm {
 public:
  UpdateForm(const FormSettings& settings, FormHooks& hooks) : settings_(settings), hooks_(hooks) {}

  QCoro::Task<void> run() {
    // Not open, no entry image yet: the members start that way.
    call_ = call::takeOverRequest();
    const bool entered = co_await enterFiles();
    if (!entered) {  // only where a halt does not end the program
      returnToCaller();
      co_return;
    }
    entryImage_ = data::takeEntryImage(settings_.file());
    // The record to delete is the one the caller read: by the time the user
    // confirms, another browse of the file may have read others.
    if (call_.request == call::kDelete) deletePosition_ = data::RecordPosition(settings_.file());

    if (call_.request == call::kDelete) {
      co_await deleteRecord();
    } else {
      openWindow();
      co_await eventLoop();
    }
    returnToCaller();
  }

 private:
  QCoro::Task<bool> enterFiles() {
    for (data::DataFile* file : settings_.files) {
      auto entered = files_.enter({file});  // takes the list over before it first waits
      const bool done = co_await std::move(entered);
      if (!done) co_return false;
    }
    co_return true;
  }

  bool insertOrChange() const { return call_.request == call::kInsert || call_.request == call::kChange; }

  // A delete shows no window: confirm, then try until it succeeds or the
  // user gives up.
  QCoro::Task<void> deleteRecord() {
    const int confirmed = co_await warning(kWarnConfirmDelete);
    if (confirmed != runtime::kOk) co_return;
    int retry = runtime::kYes;
    while (retry == runtime::kYes) {
      call_.response = call::kCancelled;
      runtime::showWaitCursor();
      const int failed = co_await data::DeleteChecked(settings_.file(), deletePosition_);
      runtime::restoreCursor();
      if (!failed) {
        call_.response = call::kCompleted;
        co_return;
      }
      retry = co_await warning(kWarnDeleteFailed);
    }
  }

  void openWindow() {
    window_ = std::make_unique<runtime::Window>(hooks_.windowDefinition());
    window_->open();
    windowOpened_ = true;
    hooks_.opened(*window_, call_.request);
  }

  // Each event by its kind first; a handler that cycled ends its handling,
  // otherwise the control it concerns handles it.
  QCoro::Task<void> eventLoop() {
    for (;;) {
      const bool open = co_await window_->accept();
      if (!open) co_return;
      const bool cycled = co_await handleByKind();
      if (!cycled) co_await handleByControl();
    }
  }

  // Returns true when the handler cycled.
  QCoro::Task<bool> handleByKind() {
    switch (window_->eventCode()) {
      case event::kOpenWindow:
        refreshWindow(*window_);
        window_->select(hooks_.firstField());
        co_return false;
      case event::kGainFocus:
        refreshWindow(*window_);
        co_return false;
      case event::kCloseWindow:
      case event::kCloseDown:
      {
        const bool cycled = co_await closeRequested();
        co_return cycled;
      }
      case event::kCompleted:
      {
        const bool cycled = co_await complete();
        co_return cycled;
      }
      default:
        co_return false;
    }
  }

  QCoro::Task<void> handleByControl() {
    const int field = window_->field();
    if (window_->eventCode() == event::kAccepted && field == hooks_.okButton()) {
      // Every field is accepted in turn before the completion; a field that
      // fails its own check stops the pass and keeps the focus.
      if (insertOrChange()) window_->acceptAll();
      else window_->post(event::kCompleted);
      co_return;
    }
    if (window_->eventCode() == event::kAccepted && field == hooks_.cancelButton()) {
      call_.response = call::kCancelled;
      window_->post(event::kCloseWindow);
      co_return;
    }
    co_await hooks_.controlEvent(*window_);
  }

  // The question is asked on every way of closing while nothing was saved.
  QCoro::Task<bool> closeRequested() {
    if (call_.response == call::kCompleted) co_return false;
    if (!insertOrChange() || !changed()) co_return false;
    const int save = co_await warning(kWarnSaveChanges);
    switch (save) {
      case runtime::kYes:
        window_->post(event::kAccepted, hooks_.okButton());  // saves as if OK was pressed
        window_->cycle();
        co_return true;
      case runtime::kNo:
        co_return false;
      default:
        cycleToFirstField();
        co_return true;
    }
  }

  // Besides the buffers, a control the user typed into but that was not
  // stored yet (the window closed from inside it) is a change too: it would
  // otherwise be dropped without a question.
  bool changed() const {
    if (data::takeEntryImage(settings_.file()) != entryImage_) return true;
    for (const runtime::ControlDefinition& definition : window_->definition().controls)
      if (definition.field != 0 && holdsTyping(*window_, definition.field)) return true;
    return false;
  }

  QCoro::Task<bool> complete() {
    if (call_.request == call::kInsert) {
      const bool cycled = co_await completeInsert();
      co_return cycled;
    }
    if (call_.request == call::kChange) co_await completeChange();
    co_return false;
  }

  QCoro::Task<bool> completeInsert() {
    statements::Add(settings_.file());
    const int error = zdb::lastErrorCode();
    if (error == 0) {
      call_.response = call::kCompleted;
      window_->post(event::kCloseWindow);
      co_return false;
    }
    if (error == kCreatesDuplicateKey && settings_.uniqueKey) {
      // Not a duplicate of the form's own unique key: the form stays open.
      if (!statements::KeyHasDuplicate(settings_.file(), settings_.uniqueKey->key)) co_return false;
      co_await warning(kWarnDuplicateKey, settings_.uniqueKey->shownName);
      cycleToFirstField();
      co_return true;
    }
    co_await warning(kWarnInsertFailed);
    cycleToFirstField();
    co_return true;
  }

  QCoro::Task<void> completeChange() {
    int retry = runtime::kYes;
    while (retry == runtime::kYes) {  // again, with the same entry image
      call_.response = call::kCancelled;
      runtime::showWaitCursor();
      const int failed = co_await updateChecked();
      runtime::restoreCursor();
      if (!failed) {
        call_.response = call::kCompleted;
        window_->post(event::kCloseWindow);
        co_return;
      }
      retry = co_await warning(kWarnUpdateFailed);
    }
    if (retry == runtime::kNo) {
      window_->post(event::kCloseWindow);  // the change is dropped
      co_return;
    }
    // The refusal left the stored version in the buffers: the form shows it
    // at once, not the typing that can no longer be saved.
    window_->display();
    window_->select(hooks_.firstField());
  }

  QCoro::Task<int> updateChecked() { return data::UpdateChecked(settings_.file(), entryImage_); }

  void cycleToFirstField() {
    window_->select(hooks_.firstField());
    window_->cycle();
  }

  void returnToCaller() {
    files_.release();
    if (windowOpened_) window_->close();
    call::storeResponse(call_);
  }

  const FormSettings& settings_;
  FormHooks& hooks_;
  call::Call call_{};
  std::unique_ptr<runtime::Window> window_;
  bool windowOpened_ = false;
  data::FileUse files_;
  data::EntryImage entryImage_;
  std::string deletePosition_;
};

}  // namespace

// Typing that is not stored yet stays on screen: a window that merely
// regained the focus must not wipe what the user was entering.
void refreshWindow(runtime::Window& window) {
  if (window.property(runtime::kPropAcceptAll)) return;
  for (const runtime::ControlDefinition& definition : window.definition().controls)
    if (definition.field != 0 && !holdsTyping(window, definition.field)) window.display(definition.field);
}

QCoro::Task<void> runUpdateForm(const FormSettings& settings, FormHooks& hooks) {
  UpdateForm form(settings, hooks);
  co_await form.run();
}

}  // namespace forms
