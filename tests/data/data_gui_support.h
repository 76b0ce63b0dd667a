// Helpers for the data files' GUI tests: a scratch working directory, the
// halt watched through its exit hook, procedures run as threads, and the
// real message boxes they show found and answered.
#pragma once

#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/file_use.h"
#include "runtime/halt.h"
#include "runtime/thread.h"
#include "tests/support/gui_helpers.h"

namespace data_test {

// The test's own empty working directory, where the data files are made.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
  ~ScratchDirectory() { QDir::setCurrent(previous_); }
  QString path(const QString& name) const { return dir_.filePath(name); }
  bool exists(const QString& name) const { return QFile::exists(path(name)); }

 private:
  QTemporaryDir dir_;
  QString previous_;
};

// Records halts instead of ending the test program.
class HaltWatch {
 public:
  HaltWatch() {
    runtime::setHaltExit([this](int status) { statuses.push_back(status); });
  }
  ~HaltWatch() { runtime::setHaltExit(nullptr); }
  bool halted() const { return !statuses.empty(); }
  std::vector<int> statuses;
};

// A message box as the user saw it.
struct SeenBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

inline QMessageBox* visibleBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box && box->isVisible()) return box;
  }
  return nullptr;
}

// Waits for the next box, notes what it shows and presses `button`.
inline SeenBox answerBox(QMessageBox::StandardButton button) {
  SeenBox seen;
  if (!testing_gui::pumpUntil([] { return visibleBox() != nullptr; })) {
    ADD_FAILURE() << "no message box appeared";
    return seen;
  }
  QMessageBox* box = visibleBox();
  seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
          box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton};
  box->button(button)->click();
  testing_gui::pump();
  return seen;
}

// Runs `procedure` as a thread of the program; `done` turns true when it ends.
struct ProgramThread {
  bool done = false;
  void start(std::function<QCoro::Task<void>()> procedure) {
    runtime::start([this, procedure = std::move(procedure)]() -> QCoro::Task<void> {
      co_await procedure();
      done = true;
    });
  }
  bool finish() { return testing_gui::pumpUntil([this] { return done; }); }
};

// Enters `files` the way a procedure does; the use is kept in `use`.
inline bool enterFiles(data::FileUse& use, std::vector<data::DataFile*> files) {
  bool entered = false;
  ProgramThread run;
  run.start([&]() -> QCoro::Task<void> { entered = co_await use.enter(files); });
  EXPECT_TRUE(run.finish());
  return entered;
}

}  // namespace data_test
