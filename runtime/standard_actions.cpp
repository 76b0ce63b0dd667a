/*
 * Carries out a menu item's standard action by its number. Arranging works on the frame's MDI area
 * and does nothing without a frame; the clipboard actions call a slot by name on the focused
 * widget. Closing only posts an event, which leaves the work to the window's own loop.
 */
#include "runtime/standard_actions.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>

#include "runtime/help.h"
#include "runtime/printer_setup.h"
#include "runtime/window.h"
#include "runtime/window_widgets.h"

namespace runtime {

namespace {

// Cut, copy and paste go to whatever edit control has the focus.
void toFocusedControl(const char* operation) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return;
  // The slot is looked up by name at run time; a focused widget without it, such as a button, is
  // left alone.
  if (focus->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(
          (std::string(operation) + "()").c_str())) < 0)
    return;
  QMetaObject::invokeMethod(focus, operation);
}

QCoro::Task<void> printerSetupOn(std::shared_ptr<Thread> thread) {
  resumeThread(thread);
  co_await printerSetup();
}

}  // namespace

void arrangeIcons(QMdiArea* area) {
  const int margin = 2;
  int x = margin;
  int y = area->viewport()->height();
  for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
    if (!sub->isMinimized()) continue;
    const QSize size = sub->size();
    // With an area 300 wide and icons 140 wide, the second starts at 144 and fits; the third, at
    // 286, goes one row up. Testing x > margin keeps an overwide icon from leaving an empty row.
    if (x > margin && x + size.width() > area->viewport()->width()) {
      x = margin;
      y -= size.height();
    }
    sub->move(x, y - size.height());
    x += size.width() + margin;
  }
}

void runStandardAction(StandardAction action, Window& window) {
  FrameWidget* frame = appFrame();
  switch (action) {
    case kTile:
      if (frame) frame->mdiArea()->tileSubWindows();
      break;
    case kCascade:
      if (frame) frame->mdiArea()->cascadeSubWindows();
      break;
    case kArrangeIcons:
      if (frame) arrangeIcons(frame->mdiArea());
      break;
    case kHelpContents:
      showHelp(HelpPage::kContents);
      break;
    case kHelpOnHelp:
      showHelp(HelpPage::kHowToUseHelp);
      break;
    case kHelpSearch:
      showHelp(HelpPage::kSearch);
      break;
    case kCut:
      toFocusedControl("cut");
      break;
    case kCopy:
      toFocusedControl("copy");
      break;
    case kPaste:
      toFocusedControl("paste");
      break;
    case kClose:
      window.post(event::kCloseWindow);
      break;
    case kPrinterSetup: {
      // Runs as the window's thread, so its window refuses input meanwhile.
      auto previous = currentThread();
      printerSetupOn(window.thread());
      // The QCoro task comes back here at its first suspension, so the caller's identity must be
      // restored before its code goes on.
      resumeThread(previous);
      break;
    }
    case kNoStandardAction:
      break;
  }
}

}  // namespace runtime
