// Browses started from the main frame's menu as the user starts them: the
// frame with the program's procedures, two copies of one browse, and moving
// the focus from one copy to the other.
#pragma once

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <utility>

#include "browse_fixture.h"
#include "runtime/window_widgets.h"
#include "shell/main_frame.h"
#include "shell/procedures.h"

namespace browse_testing {

class MenuBrowseTest : public BrowseTest {
 protected:
  void TearDown() override {
    BrowseTest::TearDown();
    for (const char* name : {"BROWSE_NAMES", "BROWSE_TM", "NAMES", "BUGS"}) unregisterProcedure(name);
  }

  // Chooses the menu item `field`, whose text is `text`, twice: two copies of
  // the browse `label`, oldest first (null when they do not open).
  std::pair<runtime::Window*, runtime::Window*> twoCopies(int field, const QString& text, const std::string& label) {
    registerWorkingProcedures();
    started.push_back(runtime::start(MAIN));
    if (!testing_gui::pumpUntil([] { return windowLabelled("MAIN$APPFRAME") != nullptr; })) return {};
    QAction* item = windowLabelled("MAIN$APPFRAME")->menuItem(field);
    // Access marks aside: Qt doubles an ampersand that is none.
    EXPECT_TRUE(item && item->isEnabled() && QString(item->text()).remove('&') == QString(text).remove('&')) << field;
    if (!item) return {};
    for (std::size_t copies = 1; copies <= 2; ++copies) {
      item->trigger();
      if (!testing_gui::pumpUntil([&] { return countLabelled(label) == copies; })) return {};
    }
    settle();
    return {windowLabelled(label, 0), windowLabelled(label, 1)};
  }

  // The user brings the copy to the front.
  static void activate(runtime::Window* window) {
    runtime::appFrame()->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->topWidget()));
    settle();
  }
};

}  // namespace browse_testing
