// The program's frame started as the user starts the program, with the
// working procedures in their slots, and browses opened from its menu: for
// tests that go from a menu item through a browse and its forms as a user
// does.
#pragma once

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "runtime/called_procedures.h"
#include "runtime/window_widgets.h"
#include "shell/main_frame.h"
#include "shell/procedures.h"
#include "tests/forms/form_test_support.h"

namespace formtest {

class ProgramFrame {
 public:
  ~ProgramFrame() { close(); }

  void open() {
    call::clearCallState();
    registerWorkingProcedures();
    runtime::start(MAIN);
    ASSERT_TRUE(pumpUntil([] { return openWindow(kFrameLabel) != nullptr; }));
    frame = openWindow(kFrameLabel);
  }

  // Chooses the menu item `field`, which must read `text` and be enabled, and
  // returns the window `label` it opens.
  runtime::Window* choose(int field, const QString& text, const std::string& label) {
    QAction* item = frame ? frame->menuItem(field) : nullptr;
    if (!item) return nullptr;
    EXPECT_EQ(QString(item->text()).remove('&'), QString(text).remove('&'));  // Qt doubles a lone '&'
    EXPECT_TRUE(item->isEnabled()) << text.toStdString();
    item->trigger();
    if (!pumpUntil([&] { return openWindow(label) != nullptr; })) return nullptr;
    pump();
    return openWindow(label);
  }

  // The user brings the child window to the front, as by its title bar.
  static void bringToFront(runtime::Window& child) {
    runtime::appFrame()->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(child.topWidget()));
    pump();
  }

  // The frame closes its child windows first, then itself.
  void close() {
    if (frame) frame->post(runtime::event::kCloseWindow);
    frame = nullptr;
    EXPECT_TRUE(pumpUntil([] { return runtime::Window::openWindows().empty(); }));
    runtime::calledProcedures() = {};
    for (const char* name : {"BROWSE_NAMES", "BROWSE_TM", "BUGS"}) unregisterProcedure(name);
  }

  static constexpr char kFrameLabel[] = "MAIN$APPFRAME";
  runtime::Window* frame = nullptr;
};

}  // namespace formtest
