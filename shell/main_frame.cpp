/*
 * Describes the application frame and its menu and runs the frame's event loop, from which the
 * working procedures are started. buildAppFrame() gives the menu items field numbers,
 * kWorkingItems ties some of these to procedure names, and findProcedure() turns a name into
 * something that can be started. Items with a standard action are carried out inside the window
 * and post no accepted event, so the loop hears only of the others. It ends when accept() returns
 * false, once the frame has closed.
 */
#include "shell/main_frame.h"

#include <string>

#include "runtime/call_state.h"
#include "shell/procedures.h"
#include "runtime/window.h"

using runtime::MenuItemDefinition;
using runtime::WindowDefinition;

namespace {

MenuItemDefinition item(const char* text, int field, const char* message,
                        runtime::StandardAction action = runtime::kNoStandardAction) {
  MenuItemDefinition item;
  item.text = QString::fromUtf8(text);
  item.field = field;
  item.message = QString::fromUtf8(message);
  item.action = action;
  return item;
}

// A submenu is an ordinary item with children. The window code makes a submenu only when `items`
// is not empty, so an empty list would come out as a plain item.
MenuItemDefinition menu(const char* text, int field, const char* message, std::vector<MenuItemDefinition> items) {
  MenuItemDefinition menu = item(text, field, message);
  menu.items = std::move(items);
  return menu;
}

MenuItemDefinition separator() {
  MenuItemDefinition item;
  item.separator = true;
  return item;
}

WindowDefinition buildAppFrame() {
  using namespace runtime;
  WindowDefinition frame;
  frame.label = "MAIN$APPFRAME";
  frame.title = QStringLiteral("Zorbindex  version .60 Beta 32bit");
  frame.x = 0;
  frame.y = 0;
  frame.width = 266;
  frame.height = 217;
  frame.kind = WindowKind::kFrame;
  frame.icon = QStringLiteral(":/zorbindex/zorbindex.png");
  // The field number is how later code addresses an item: one with 0 is not entered in the
  // window's menu table, so it cannot be disabled or renamed. Items -12, -13, -14 and -16 must
  // carry the same numbers as in kWorkingItems.
  frame.menu = {
      menu("&File", -1, "", {
          item("P&rint Setup...", -2, "Setup Printer", kPrinterSetup),
          separator(),
          item("E&xit", -3, "Exit this application", kClose),
      }),
      menu("&Edit", -4, "", {
          item("Cu&t", -5, "Remove item to Windows Clipboard", kCut),
          item("&Copy", -6, "Copy item to Windows Clipboard", kCopy),
          item("&Paste", -7, "Paste contents of Windows Clipboard", kPaste),
      }),
      menu("&Window", 0, "Create and Arrange windows", {
          item("T&ile", -8, "Make all open windows visible", kTile),
          item("&Cascade", -9, "Stack all open windows", kCascade),
          item("&Arrange Icons", -10, "Align all window icons", kArrangeIcons),
      }),
      menu("&Zorbindex", -11, "", {
          item("&Search & Add Records", -12, ""),
          item("&View Appointments", -13, ""),
          item("&Print Names List", -14, ""),
      }),
      menu("Bug Reporting", -15, "", {
          item("Bug Report Form", -16, ""),
      }),
      menu("&Help", 0, "Windows Help", {
          item("&Contents", -17, "View the contents of the help file", kHelpContents),
          item("&Search for Help On...", -18, "Search for help on a subject", kHelpSearch),
          item("&How to Use Help", -19, "How to use Windows Help", kHelpOnHelp),
      }),
  };
  return frame;
}

struct WorkingItem {
  int field;
  const char* procedure;
};

constexpr WorkingItem kWorkingItems[] = {
    {-12, "BROWSE_NAMES"},
    {-13, "BROWSE_TM"},
    {-14, "NAMES"},
    {-16, "BUGS"},
};

const WorkingItem* workingItem(int field) {
  for (const WorkingItem& item : kWorkingItems)
    if (item.field == field) return &item;
  return nullptr;
}

// A menu item whose procedure has not joined the program cannot be chosen.
void disableMissingProcedures(runtime::Window& frame) {
  for (const WorkingItem& item : kWorkingItems)
    if (!findProcedure(item.procedure)) frame.disable(item.field);
}

}  // namespace

const WindowDefinition& appFrameDefinition() {
  static const WindowDefinition frame = buildAppFrame();
  return frame;
}

QCoro::Task<void> MAIN() {
  call::Call call = call::takeOverRequest();
  bool refreshPending = false;

  runtime::Window frame(appFrameDefinition());
  frame.open();
  // Has to follow open(), which creates the menu actions; before that disable() finds nothing
  // under these numbers.
  disableMissingProcedures(frame);

  auto refresh = [&] {
    // While an accept-all pass runs, display() would redisplay the controls and clear a refusal,
    // so it is held back.
    if (frame.property(runtime::kPropAcceptAll)) return;
    frame.display();
    refreshPending = false;
  };

  while (co_await frame.accept()) {
    switch (frame.eventCode()) {
      case runtime::event::kOpenWindow:
        refresh();
        break;
      case runtime::event::kGainFocus:
        refreshPending = true;
        refresh();
        break;
      case runtime::event::kAccepted:
        if (const WorkingItem* item = workingItem(frame.field())) {
          // Choosing -13, for instance, leads to BROWSE_TM. The name is looked up afresh at each
          // choice, and an empty result starts nothing.
          if (runtime::Procedure procedure = findProcedure(item->procedure))
            runtime::start(procedure, kWorkingStackSize);
          refresh();
        }
        break;
      default:
        break;
    }
  }
  if (frame.isOpen()) frame.close();
  call::storeResponse(call);
}
