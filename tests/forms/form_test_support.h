// Test support for the update forms: a temporary working directory for the
// data files, running a form (or any procedure) as a thread, watching the
// message boxes it shows, answering them, and reading back what reached the
// file.
#pragma once

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/data_file.h"
#include "data/field.h"
#include "data/file_use.h"
#include "runtime/call_state.h"
#include "runtime/stored_text.h"
#include "runtime/thread.h"
#include "runtime/window.h"
#include "tests/support/gui_helpers.h"

namespace formtest {

using testing_gui::pump;
using testing_gui::pumpUntil;

// Records the caption and text of every message box that is shown.
class BoxWatcher : public QObject {
 public:
  struct Shown {
    QString caption;
    QString text;
  };
  BoxWatcher() { qApp->installEventFilter(this); }
  ~BoxWatcher() override { qApp->removeEventFilter(this); }
  std::vector<Shown> shown;

  QStringList captions() const {
    QStringList list;
    for (const Shown& box : shown) list << box.caption;
    return list;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* box = qobject_cast<QMessageBox*>(watched)) shown.push_back({box->windowTitle(), box->text()});
    }
    return false;
  }
};

// The visible message box with this caption, or null.
inline QMessageBox* boxCaptioned(const QString& caption) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box && box->isVisible() && box->windowTitle() == caption) return box;
  }
  return nullptr;
}

// Waits for the box and presses one of its buttons; false if it never came.
inline bool answer(const QString& caption, QMessageBox::StandardButton button) {
  if (!pumpUntil([&] { return boxCaptioned(caption) != nullptr; })) return false;
  QMessageBox* box = boxCaptioned(caption);
  QAbstractButton* pressed = box->button(button);
  if (!pressed) return false;
  QTest::mouseClick(pressed, Qt::LeftButton);
  pump();
  return true;
}

using Procedure = std::function<QCoro::Task<void>()>;

inline QCoro::Task<void> runAndMark(Procedure procedure, bool* done) {
  co_await procedure();
  *done = true;
}

// Runs `procedure` as a thread until it returns.
inline bool runToEnd(Procedure procedure) {
  bool done = false;
  runtime::start([procedure, &done] { return runAndMark(procedure, &done); });
  return pumpUntil([&] { return done; });
}

// A form started as a thread with a request, as a browse calls it.
struct FormRun {
  bool done = false;
  std::int32_t response = 0;
  // The globals as the form left them while it ran.
  std::int32_t requestWhileOpen = -1;
  std::int32_t responseWhileOpen = -1;
};

inline QCoro::Task<void> callForm(Procedure form, FormRun* run) {
  co_await form();
  run->response = CallResponse;
  run->done = true;
}

inline void startForm(FormRun& run, std::int32_t request, Procedure form) {
  CallRequest = request;
  CallResponse = 0;
  runtime::start([&run, form] { return callForm(form, &run); });
}

// The open window with this label, or null.
inline runtime::Window* openWindow(const std::string& label) {
  for (runtime::Window* window : runtime::Window::openWindows())
    if (window->definition().label == label) return window;
  return nullptr;
}

inline runtime::Window* waitForWindow(const std::string& label, FormRun& run) {
  if (!pumpUntil([&] { return openWindow(label) != nullptr || run.done; })) return nullptr;
  runtime::Window* window = openWindow(label);
  if (!window) return nullptr;
  pump();  // the open event: refresh and the first field's focus
  run.requestWhileOpen = CallRequest;
  run.responseWhileOpen = CallResponse;
  return window;
}

inline QWidget* widgetOf(runtime::Window& window, int field) {
  runtime::Control* control = window.control(field);
  return control ? control->widget() : nullptr;
}

// The control that has the focus within the window (the window itself need
// not be the active one, as after a message box offscreen).
inline int focusedField(runtime::Window& window) {
  QWidget* focus = window.topWidget()->focusWidget();
  for (const runtime::ControlDefinition& definition : window.definition().controls)
    if (focus && widgetOf(window, definition.field) == focus) return definition.field;
  return 0;
}

inline void click(runtime::Window& window, int field) {
  QTest::mouseClick(widgetOf(window, field), Qt::LeftButton);
  pump();
}

inline void typeInto(runtime::Window& window, int field, const QString& text) {
  QWidget* widget = widgetOf(window, field);
  widget->setFocus();
  pump();
  QTest::keyClicks(widget, text);
  pump();
}

// Replaces what the control holds with `text`, as a user selects all and types.
inline void retype(runtime::Window& window, int field, const QString& text) {
  QWidget* widget = widgetOf(window, field);
  widget->setFocus();
  QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(widget, text);
  pump();
}

inline std::string trimmed(std::string_view text) { return runtime::trimmedText(text); }

// Each test works in a directory of its own, where the data files are made.
class DataDirectory {
 public:
  // A short path, so that tests can make picture paths of a given length.
  DataDirectory() : directory_(QStringLiteral("/tmp/zf-XXXXXX")), previous_(QDir::currentPath()) {
    QDir::setCurrent(directory_.path());
  }
  ~DataDirectory() { QDir::setCurrent(previous_); }
  bool holds(const QString& name) const { return QDir(directory_.path()).exists(name); }

 private:
  QTemporaryDir directory_;
  QString previous_;
};

// Keeps a data file open (counted in) as a browse does while it calls a form,
// so the record last read stays the file's current record.
class OpenFile {
 public:
  explicit OpenFile(data::DataFile& file) : file_(file) {
    runToEnd([this] { return enter(); });
  }
  ~OpenFile() { use_.release(); }

 private:
  QCoro::Task<void> enter() {
    auto entered = use_.enter({&file_});
    co_await std::move(entered);
  }
  data::DataFile& file_;
  data::FileUse use_;
};

}  // namespace formtest
