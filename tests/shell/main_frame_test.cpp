// MAIN and its frame: title, menu, item messages, the working items starting
// independent threads, the window-arranging items acting on child windows only,
// and closing down.
#include "shell/main_frame.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <gtest/gtest.h>

#include "runtime/call_state.h"
#include "shell/procedures.h"
#include "runtime/window.h"
#include "runtime/window_widgets.h"
#include "tests/support/gui_helpers.h"

namespace {

using namespace runtime;
using testing_gui::pump;
using testing_gui::pumpUntil;

// MAIN runs here on a cooperative thread while the tests trigger its menu actions by field number
// and pump until the frame or its child windows show the result. The fixture registers testBrowse
// and stubbornBrowse under procedure names before MAIN starts, so that menu items have something
// to launch. The two report through variables at file scope, which SetUp resets because they
// outlive a single test.
int childrenStarted = 0;
std::string browseText;
std::vector<int> insertsPressed;  // which copy of the browse saw its Add key
// Holding the shared pointers keeps the Thread objects comparable after their windows have closed.
std::vector<std::shared_ptr<Thread>> childThreads;

// A small browse: a child window of the frame with its own loop.
QCoro::Task<void> testBrowse() {
  // Taken over before the first co_await, because other threads can run from then on. The matching
  // storeResponse comes after the loop has ended.
  call::Call call = call::takeOverRequest();
  ++childrenStarted;
  childThreads.push_back(currentThread());
  WindowDefinition definition;
  definition.label = "TEST_BROWSE$BROWSEWINDOW";
  definition.title = QStringLiteral("Test Browse %1").arg(childrenStarted);
  definition.kind = WindowKind::kMdiChild;
  definition.width = 100;
  definition.height = 60;
  ControlDefinition entry;
  entry.kind = ControlKind::kEntry;
  entry.field = 1;
  entry.x = 4;
  entry.y = 4;
  // Bound to one string at file scope, so copies of the browse that are open together share it.
  entry.use = Binding::string(&browseText);
  ControlDefinition insert;
  insert.kind = ControlKind::kButton;
  insert.field = 2;
  insert.text = QStringLiteral("&Add");
  insert.key = QKeySequence(Qt::Key_Insert);
  // Gives the button a second way to be pressed: Return as the default button, beside its own
  // Insert key.
  insert.flags = kDefaultButton;
  insert.x = 4;
  insert.y = 30;
  definition.controls = {entry, insert};
  // Fixed before the loop suspends. childrenStarted goes on counting as further copies start, so
  // reading it after an event would name the newest copy and not this one.
  const int copy = childrenStarted;
  Window window(definition);
  window.open();
  while (co_await window.accept()) {
    if (window.eventCode() == event::kAccepted && window.field() == 2) insertsPressed.push_back(copy);
  }
  call::storeResponse(call);
}

int closeDownsRefused = 0;

// A child that refuses the first close-down, as a form with unsaved changes
// whose user answers Cancel.
QCoro::Task<void> stubbornBrowse() {
  WindowDefinition definition;
  definition.label = "TEST_STUBBORN$BROWSEWINDOW";
  definition.title = QStringLiteral("Stubborn");
  definition.kind = WindowKind::kMdiChild;
  definition.width = 80;
  definition.height = 40;
  Window window(definition);
  window.open();
  while (co_await window.accept()) {
    // The counter goes up for kCloseDown events alone, since the event code is tested first. The
    // first finds 0 and is refused, the second finds 1 and goes through, leaving the counter at 2.
    if (window.eventCode() == event::kCloseDown && closeDownsRefused++ == 0) window.cycle();
  }
}

class MainFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    childrenStarted = 0;
    browseText = "hello";
    insertsPressed.clear();
    // An empty temporary directory becomes current before MAIN starts, so a file created there
    // while it opens would be noticed.
    QDir::setCurrent(workDir.path());
    childThreads.clear();
    // Registered before MAIN starts, because the items of procedures that are not registered are
    // disabled.
    registerProcedure("BROWSE_NAMES", testBrowse);
    registerProcedure("NAMES", testBrowse);
    registerProcedure("BUGS", stubbornBrowse);
    closeDownsRefused = 0;
    CallResponse = 0;
    start([this]() -> QCoro::Task<void> {
      co_await MAIN();
      // Reached when MAIN has run to its end, which lets the tests tell a frame that closed from
      // one that stayed.
      mainReturned = true;
    });
    ASSERT_TRUE(pumpUntil([] { return appFrame() && appFrame()->isVisible(); }));
    frame = appFrame();
    // No child has been started yet, so the first open window is the frame's own.
    frameWindow = Window::openWindows().front();
  }
  void TearDown() override {
    // A test that has already exited MAIN has no frame left to close, and frameWindow must not be
    // used then.
    if (!mainReturned && appFrame()) {
      frameWindow->post(event::kCloseWindow);
      pumpUntil([this] { return mainReturned; });
    }
    // The registrations outlast the fixture object, so they are taken back for the tests that
    // follow.
    unregisterProcedure("BROWSE_NAMES");
    unregisterProcedure("NAMES");
    unregisterProcedure("BUGS");
  }
  QAction* item(int field) { return frameWindow->menuItem(field); }
  // Looks through the top menus for the one that directly contains the action. An action that is
  // in none of them gives null.
  QMenu* menuOf(QAction* action) {
    for (QAction* top : frame->menuBar()->actions())
      if (top->menu() && top->menu()->actions().contains(action)) return top->menu();
    return nullptr;
  }
  void startChild() {
    // Triggering returns before the child has run, so the count is taken first and the wait is for
    // one window more. A failed ASSERT in here leaves this helper but not the test that called it.
    const qsizetype before = frame->mdiArea()->subWindowList().size();
    item(-12)->trigger();
    ASSERT_TRUE(pumpUntil([&] { return frame->mdiArea()->subWindowList().size() == before + 1; }));
  }

  QTemporaryDir workDir;
  bool mainReturned = false;
  FrameWidget* frame = nullptr;
  Window* frameWindow = nullptr;
};

TEST_F(MainFrame, HasItsTitlePlaceAndSizeInDialogUnits) {
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Zorbindex  version .60 Beta 32bit"));
  EXPECT_EQ(frame->pos(), QPoint(0, 0));
  DialogUnits units(frame->font());
  EXPECT_EQ(frame->size(), units.toPixels(QSize(266, 217)));
  EXPECT_FALSE(frame->windowIcon().isNull());
}

struct MenuRow {
  int field;
  const char* text;
  const char* message;
};

TEST_F(MainFrame, MenuBarHasEveryItemWithItsFieldAndMessage) {
  const QStringList menus = {"&File", "&Edit", "&Window", "&Zorbindex", "Bug Reporting", "&Help"};
  QStringList shown;
  for (QAction* top : frame->menuBar()->actions()) shown << top->text();
  EXPECT_EQ(shown, menus);

  // The Window and Help menus have no row because they are looked up by position on the bar
  // further down.
  const MenuRow rows[] = {
      {-1, "&File", ""},
      {-2, "P&rint Setup...", "Setup Printer"},
      {-3, "E&xit", "Exit this application"},
      {-4, "&Edit", ""},
      {-5, "Cu&t", "Remove item to Windows Clipboard"},
      {-6, "&Copy", "Copy item to Windows Clipboard"},
      {-7, "&Paste", "Paste contents of Windows Clipboard"},
      {-8, "T&ile", "Make all open windows visible"},
      {-9, "&Cascade", "Stack all open windows"},
      {-10, "&Arrange Icons", "Align all window icons"},
      {-11, "&Zorbindex", ""},
      {-12, "&Search & Add Records", ""},
      {-13, "&View Appointments", ""},
      {-14, "&Print Names List", ""},
      {-15, "Bug Reporting", ""},
      {-16, "Bug Report Form", ""},
      {-17, "&Contents", "View the contents of the help file"},
      {-18, "&Search for Help On...", "Search for help on a subject"},
      {-19, "&How to Use Help", "How to use Windows Help"},
  };
  for (const MenuRow& row : rows) {
    QAction* action = item(row.field);
    ASSERT_NE(action, nullptr) << row.field;
    // text() gives back the text as it was defined, which for -12 differs from what the action
    // holds: Qt needs a doubled ampersand to show one.
    EXPECT_EQ(frameWindow->text(row.field), QString::fromUtf8(row.text)) << row.field;
    EXPECT_EQ(action->statusTip(), QString::fromUtf8(row.message)) << row.field;
  }
  // Shown with S as the access letter and the second ampersand as it stands.
  EXPECT_EQ(item(-12)->text(), QStringLiteral("&Search && Add Records"));
  EXPECT_EQ(frame->menuBar()->actions()[2]->statusTip(), QStringLiteral("Create and Arrange windows"));
  EXPECT_EQ(frame->menuBar()->actions()[5]->statusTip(), QStringLiteral("Windows Help"));
  // File: Print Setup, a separator, Exit.
  QList<QAction*> file = frame->menuBar()->actions()[0]->menu()->actions();
  ASSERT_EQ(file.size(), 3);
  EXPECT_TRUE(file[1]->isSeparator());
}

TEST_F(MainFrame, HighlightedItemShowsItsMessageAndAnItemWithoutOneShowsNone) {
  // Open each menu from the menu bar, as the user does, then move onto an item.
  auto highlight = [&](int field) {
    QMenu* menu = menuOf(item(field));
    frame->menuBar()->setActiveAction(menu->menuAction());
    EXPECT_TRUE(pumpUntil([&] { return menu->isVisible(); }));
    menu->setActiveAction(item(field));
    pump();
    // Read while the menu is still open, as hiding it can take the message away again.
    const QString shown = frame->statusBar()->currentMessage();
    menu->hide();
    pump();
    return shown;
  };
  EXPECT_EQ(highlight(-3), QStringLiteral("Exit this application"));
  // Follows an item that has a message, so an empty result also shows that the earlier text was
  // not left standing.
  EXPECT_EQ(highlight(-14), QString());
  EXPECT_EQ(highlight(-9), QStringLiteral("Stack all open windows"));
}

TEST_F(MainFrame, ItemsOfProceduresNotYetInTheProgramAreDisabled) {
  EXPECT_TRUE(item(-12)->isEnabled());   // registered by the fixture
  EXPECT_TRUE(item(-14)->isEnabled());
  EXPECT_FALSE(item(-13)->isEnabled());  // BROWSE_TM
}

TEST_F(MainFrame, StartingTheSameItemTwiceGivesTwoIndependentChildWindows) {
  startChild();
  startChild();
  const auto children = frame->mdiArea()->subWindowList();
  ASSERT_EQ(children.size(), 2);
  EXPECT_NE(children[0]->windowTitle(), children[1]->windowTitle());
  ASSERT_EQ(childThreads.size(), 2u);
  EXPECT_NE(childThreads[0], childThreads[1]);
  EXPECT_EQ(childThreads[0]->stackSize(), kWorkingStackSize);
  EXPECT_EQ(CallRequest, 0);  // the frame passes no request

  // Closing one leaves the other running.
  children[0]->close();
  ASSERT_TRUE(pumpUntil([&] { return frame->mdiArea()->subWindowList().size() == 1; }));
  EXPECT_EQ(frame->mdiArea()->subWindowList().front(), children[1]);
}

TEST_F(MainFrame, ButtonKeysAndTheDefaultButtonActInTheirOwnChildWindowOnly) {
  startChild();
  startChild();
  // The list is in order of creation, so index 1 is the copy that numbered itself 2. That is the
  // number insertsPressed has to show.
  auto* second = frame->mdiArea()->subWindowList()[1];
  frame->mdiArea()->setActiveSubWindow(second);
  auto* entry = second->findChild<QLineEdit*>();
  entry->setFocus();
  pump();
  QTest::keyClick(entry, Qt::Key_Insert);
  ASSERT_TRUE(pumpUntil([] { return !insertsPressed.empty(); }));
  EXPECT_EQ(insertsPressed, std::vector<int>{2});

  QTest::keyClick(entry, Qt::Key_Return);  // the default button of that window
  ASSERT_TRUE(pumpUntil([] { return insertsPressed.size() == 2; }));
  EXPECT_EQ(insertsPressed, (std::vector<int>{2, 2}));
}

TEST_F(MainFrame, WindowItemsArrangeTheChildWindowsOnly) {
  startChild();
  startChild();
  const QRect frameBefore = frame->geometry();
  const auto children = frame->mdiArea()->subWindowList();
  // Nearly on top of each other, so the tiling has to move them to pass the next check.
  children[0]->move(5, 5);
  children[1]->move(8, 8);

  item(-8)->trigger();  // tile: side by side, overlapping nowhere
  pump();
  EXPECT_FALSE(children[0]->geometry().intersects(children[1]->geometry()));
  EXPECT_EQ(frame->geometry(), frameBefore);

  item(-9)->trigger();  // cascade: one below and right of the other
  pump();
  EXPECT_LT(children[0]->pos().x(), children[1]->pos().x());
  EXPECT_LT(children[0]->pos().y(), children[1]->pos().y());
  EXPECT_EQ(frame->geometry(), frameBefore);

  children[0]->showMinimized();
  children[1]->showMinimized();
  pump();
  // Moved off the bottom edge first, so that finding them there afterwards is the work of the menu
  // item.
  children[0]->move(40, 10);
  children[1]->move(60, 30);
  item(-10)->trigger();  // arrange icons: in a row along the bottom
  pump();
  const int bottom = frame->mdiArea()->viewport()->height();
  // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence the
  // added 1.
  EXPECT_EQ(children[0]->geometry().bottom() + 1, bottom);
  EXPECT_EQ(children[1]->geometry().bottom() + 1, bottom);
  EXPECT_LT(children[0]->geometry().right(), children[1]->geometry().left());
  EXPECT_FALSE(frame->isMinimized());
  EXPECT_EQ(frame->geometry(), frameBefore);
}

TEST_F(MainFrame, ExitClosesTheChildWindowsThenTheFrameAndMainReturns) {
  startChild();
  item(-3)->trigger();
  ASSERT_TRUE(pumpUntil([&] { return mainReturned; }));
  EXPECT_EQ(appFrame(), nullptr);
  EXPECT_TRUE(Window::openWindows().empty());
  // SetUp stored 0, so this value was set while MAIN ran and closed.
  EXPECT_EQ(CallResponse, call::kCancelled);
}

TEST_F(MainFrame, OpensWithoutTouchingAnyFileOfTheWorkingDirectory) {
  EXPECT_TRUE(QDir(workDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(MainFrame, EditItemsCutCopyAndPasteOnTheFocusedControl) {
  startChild();
  auto* entry = frame->mdiArea()->subWindowList().front()->findChild<QLineEdit*>();
  ASSERT_NE(entry, nullptr);
  // The edit items work on the widget that has the focus, and triggering an action from code
  // leaves it where it is.
  entry->setFocus();
  pump();
  ASSERT_EQ(QApplication::focusWidget(), entry);
  // Emptied so that the hello found below can't be left over from earlier.
  QApplication::clipboard()->clear();
  entry->selectAll();
  item(-6)->trigger();  // copy
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello"));
  item(-5)->trigger();  // cut
  EXPECT_EQ(entry->text(), QString());
  item(-7)->trigger();  // paste
  // The first paste leaves the cursor behind the inserted text, so the second adds to it:
  // hellohello.
  item(-7)->trigger();
  EXPECT_EQ(entry->text(), QStringLiteral("hellohello"));
}

TEST_F(MainFrame, PrinterSetupHoldsTheFrameMenuOnlyUntilItIsAnswered) {
  startChild();
  item(-2)->trigger();
  QDialog* dialog = nullptr;
  // The dialog is found by its title among the visible top-level widgets, as triggering the item
  // returns no pointer to it.
  ASSERT_TRUE(pumpUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == "Print Setup") dialog = d;
    return dialog != nullptr;
  }));
  EXPECT_FALSE(frame->menuBar()->isEnabled());
  EXPECT_TRUE(frame->mdiArea()->subWindowList().front()->widget()->isEnabled());  // another thread's window
  dialog->reject();
  ASSERT_TRUE(pumpUntil([&] { return frame->menuBar()->isEnabled(); }));
}

TEST_F(MainFrame, AChildThatRefusesToCloseDownKeepsTheFrameOpen) {
  startChild();
  item(-16)->trigger();
  ASSERT_TRUE(pumpUntil([&] { return frame->mdiArea()->subWindowList().size() == 2; }));

  item(-3)->trigger();
  // The obliging child closes while the stubborn one counts its refusal and stays, which leaves
  // one window.
  ASSERT_TRUE(pumpUntil([&] { return closeDownsRefused == 1 && frame->mdiArea()->subWindowList().size() == 1; }));
  // Gives the frame time to close if the refusal had not stopped it, so the two checks below mean
  // something.
  pump();
  EXPECT_FALSE(mainReturned);
  EXPECT_EQ(appFrame(), frame);

  item(-3)->trigger();  // asked again, it gives in
  ASSERT_TRUE(pumpUntil([&] { return mainReturned; }));
  EXPECT_EQ(closeDownsRefused, 2);
}

}  // namespace
