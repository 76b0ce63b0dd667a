// Message boxes awaited without a nested loop: two threads' boxes finish in
// either order; the close box answers Cancel or the default; halt shows its
// box and then ends the process through the exit hook.
#include "runtime/message_box.h"

#include <QTest>

#include <gtest/gtest.h>

#include "runtime/desktop.h"
#include "runtime/file_error.h"
#include "runtime/halt.h"
#include "runtime/runtime.h"
#include "zdb/error_codes.h"
#include "zdb/internal_error.h"
#include "runtime/thread.h"
#include "runtime/window.h"
#include "runtime/window_widgets.h"
#include "tests/support/gui_helpers.h"

namespace {

using namespace runtime;
using testing_gui::findMessageBox;
using testing_gui::pumpUntil;

// What one asking thread reports to the test. The window pointer is valid only while ask() has its
// window open, and done is set after everything else.
struct Asker {
  int answer = 0;
  bool done = false;
  Window* window = nullptr;
};

// A thread with a window of its own that asks a question.
QCoro::Task<void> ask(QString text, Asker* asker) {
  WindowDefinition definition;
  definition.label = "ASK$WINDOW";
  definition.title = text;
  definition.width = 100;
  definition.height = 40;
  Window window(definition);
  asker->window = &window;
  window.open();
  // Suspends this thread alone until its box is answered, which lets the other thread's box be
  // open at the same time.
  asker->answer = co_await message(text, QStringLiteral("Question"), Icon::kExclamation, kYes | kNo, kNo);
  window.close();
  asker->window = nullptr;
  asker->done = true;
}

// The parameter is true when the first thread's box is to be answered first.
class TwoThreads : public ::testing::TestWithParam<bool> {};

TEST_P(TwoThreads, BoxesOfTwoThreadsFinishInEitherOrder) {
  const bool firstAnswersFirst = GetParam();
  Asker first, second;
  start([&] { return ask(QStringLiteral("First?"), &first); });
  start([&] { return ask(QStringLiteral("Second?"), &second); });
  // Both boxes must be up before either is clicked, or the test would not show that they are
  // independent.
  ASSERT_TRUE(pumpUntil([] { return findMessageBox("First?") && findMessageBox("Second?"); }));
  EXPECT_FALSE(first.window->surface()->isEnabled());  // its own thread waits for the box

  // From here on the test speaks of the early and the late box, so one body serves both orders.
  Asker& early = firstAnswersFirst ? first : second;
  Asker& late = firstAnswersFirst ? second : first;
  QMessageBox* earlyBox = findMessageBox(firstAnswersFirst ? "First?" : "Second?");
  QTest::mouseClick(earlyBox->button(QMessageBox::Yes), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return early.done; }));
  EXPECT_EQ(early.answer, kYes);
  // Answering one box must not resume the other thread, and the other box must stay usable.
  EXPECT_FALSE(late.done);
  QMessageBox* lateBox = findMessageBox(firstAnswersFirst ? "Second?" : "First?");
  ASSERT_NE(lateBox, nullptr);
  EXPECT_TRUE(lateBox->isEnabled());

  QTest::mouseClick(lateBox->button(QMessageBox::No), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return late.done; }));
  EXPECT_EQ(late.answer, kNo);
}

INSTANTIATE_TEST_SUITE_P(Order, TwoThreads, ::testing::Bool());

// A set of buttons, the default among them (0 for none), and the answer expected when the box is
// closed without a click.
struct CloseBoxCase {
  int buttons;
  int defaultButton;
  int expected;
};

class CloseBox : public ::testing::TestWithParam<CloseBoxCase> {};

// Stores the answer through the pointer when the box ends, so the caller's variable must still
// exist then.
QCoro::Task<void> askOnce(int buttons, int defaultButton, int* answer) {
  *answer = co_await message(QStringLiteral("Close me"), QStringLiteral("Box"), Icon::kInformation, buttons,
                             defaultButton);
}

TEST_P(CloseBox, ClosingTheBoxAnswersCancelOrTheDefault) {
  const CloseBoxCase c = GetParam();
  int answer = 0;
  start([&] { return askOnce(c.buttons, c.defaultButton, &answer); });
  ASSERT_TRUE(pumpUntil([] { return findMessageBox("Close me"); }));
  findMessageBox("Close me")->close();
  // Zero stands for "not answered yet", so the wait depends on the expected answers being
  // non-zero.
  ASSERT_TRUE(pumpUntil([&] { return answer != 0; }));
  EXPECT_EQ(answer, c.expected);
}

TEST(MessageBox, ABoxEndedTwiceAnswersOnce) {
  int answer = 0;
  start([&] { return askOnce(kOk | kCancel, kOk, &answer); });
  ASSERT_TRUE(pumpUntil([] { return findMessageBox("Close me"); }));
  QMessageBox* box = findMessageBox("Close me");
  box->button(QMessageBox::Ok)->click();
  // The click has already ended the box, but the waiting coroutine is resumed later. The second
  // result must neither replace Ok nor resume the coroutine again.
  box->done(0);  // a second end before the first has been taken
  ASSERT_TRUE(pumpUntil([&] { return answer != 0; }));
  EXPECT_EQ(answer, kOk);
  // Pumps once more while the answer variable is alive, giving a second resumption the chance to
  // show itself.
  testing_gui::pump();
}

// Where Cancel is offered it wins over the default: Ok and Cancel with default Ok give Cancel. Yes
// and No with default No give No, and a lone Ok without a default gives Ok.
INSTANTIATE_TEST_SUITE_P(Buttons, CloseBox,
                         ::testing::Values(CloseBoxCase{kOk | kCancel, kOk, kCancel},
                                           CloseBoxCase{kYes | kNo | kCancel, kNo, kCancel},
                                           CloseBoxCase{kYes | kNo, kNo, kNo},
                                           CloseBoxCase{kOk, 0, kOk},
                                           CloseBoxCase{kRetry | kCancel, kRetry, kCancel}));

TEST(Halt, ShowsTheHaltBoxThenEndsTheProcess) {
  int exitStatus = -1;
  // The hook records the status instead of ending the test process, which is why halt() comes back
  // and the line after it runs. The starting value -1 cannot be mistaken for the expected 1.
  setHaltExit([&](int status) { exitStatus = status; });
  bool returned = false;
  start([&]() -> QCoro::Task<void> {
    co_await halt(QStringLiteral("Cannot open zorb"));
    returned = true;
  });
  ASSERT_TRUE(pumpUntil([] { return findMessageBox("Cannot open zorb"); }));
  QMessageBox* box = findMessageBox("Cannot open zorb");
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Halt"));
  EXPECT_EQ(exitStatus, -1);  // nothing ends before the box is answered
  box->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(pumpUntil([&] { return returned; }));
  EXPECT_EQ(exitStatus, 1);
  // The hook refers to a local variable, so it is removed before that variable goes out of scope.
  setHaltExit(nullptr);
}

TEST(RuntimeError, InternalErrorsEscapingAThreadAreShownInARuntimeErrorBox) {
  initialiseRuntime();
  start([]() -> QCoro::Task<void> {
    zdb::failCheck(7);
    // Makes the lambda a coroutine; without it there would be no task to return.
    co_return;
  });
  // The number given to failCheck() appears as the line number in the text.
  const QString text = QStringLiteral("Internal error : zdbbt line 7");
  ASSERT_TRUE(pumpUntil([&] { return findMessageBox(text); }));
  QMessageBox* box = findMessageBox(text);
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Runtime error"));
  box->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(pumpUntil([&] { return !findMessageBox(text); }));
  zdb::setRuntimeErrorHandler(nullptr);
}

// A window placed away from the screen's corner raises a box, and then an
// internal error is reported from its thread: both boxes stand centred on it.
TEST(MessageBox, BoxesStandCentredOnTheWindowThatRaisedThem) {
  initialiseRuntime();
  WindowDefinition definition;
  definition.label = "PLACED$WINDOW";
  definition.x = 150;
  definition.y = 90;
  definition.width = 200;
  definition.height = 120;
  // Points at a window living inside the coroutine, so it may be used only until the close event
  // at the end has been handled.
  Window* placed = nullptr;
  bool asked = false;
  start([&]() -> QCoro::Task<void> {
    Window window(definition);
    window.open();
    placed = &window;
    co_await message(QStringLiteral("Over the window?"), QStringLiteral("Box"));
    // This report is not awaited: asked becomes true while its box is still up. The accept loop
    // then keeps the window open, so that the second box can be measured against it.
    zdb::reportRuntimeError("Internal error : zdbbt line 9");
    asked = true;
    while (co_await window.accept()) {
    }
  });
  auto centreOf = [](QWidget* widget) { return widget->frameGeometry().center(); };
  // Waits for the box, compares the centres and answers it. The allowance of 2 covers rounding
  // when sizes are halved: an offset of (1, -1) passes, (2, 1) does not.
  auto expectCentred = [&](const QString& text) {
    ASSERT_TRUE(pumpUntil([&] { return findMessageBox(text) != nullptr; }));
    QMessageBox* box = findMessageBox(text);
    const QPoint offset = centreOf(box) - centreOf(placed->topWidget());
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    box->button(QMessageBox::Ok)->click();
  };
  expectCentred(QStringLiteral("Over the window?"));
  // The second report is made only after the first box's answer has resumed the coroutine.
  ASSERT_TRUE(pumpUntil([&] { return asked; }));
  expectCentred(QStringLiteral("Internal error : zdbbt line 9"));
  placed->post(event::kCloseWindow);
  // The coroutine refers to this function's locals, so the test waits until its window is gone.
  ASSERT_TRUE(pumpUntil([] { return Window::openWindows().empty(); }));
  zdb::setRuntimeErrorHandler(nullptr);
  zdb::setDamagedFileHandler(nullptr);
}

// The boxes still belong to Qt; the list is a snapshot, which lets a caller click boxes away while
// going through it.
std::vector<QMessageBox*> visibleBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) boxes.push_back(box);
  return boxes;
}

// A thread without a window of its own: the box stands on the frame.
TEST(MessageBox, ABoxOfAThreadWithoutWindowsStandsCentredOnTheFrame) {
  FrameWidget frame;
  frame.setGeometry(120, 80, 640, 480);
  frame.show();
  // The frame is a local widget, so the registration is undone at the end, before the frame is
  // destroyed.
  setAppFrame(&frame);
  int answer = 0;
  start([&] { return askOnce(kOk, kOk, &answer); });
  ASSERT_TRUE(pumpUntil([] { return findMessageBox("Close me") != nullptr; }));
  QMessageBox* box = findMessageBox("Close me");
  const QPoint offset = box->frameGeometry().center() - frame.frameGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
  box->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(pumpUntil([&] { return answer != 0; }));
  setAppFrame(nullptr);
}

// A fault in a file is shown once per file and cause, with the commands to
// list and rescue its contents written so that they can be pasted as they are.
TEST(RuntimeError, ADamagedFileIsReportedOncePerFileAndCause) {
  initialiseRuntime();
  const std::string path = "/tmp/my data/zorb.dat";
  // Five reports make three boxes: the repeated one counts once, and another cause in the same
  // file and the same cause in another file each add one.
  for (int i = 0; i < 3; ++i) zdb::reportRuntimeError("Internal error : zdbbt line 1462", path);
  zdb::reportRuntimeError("Internal error : zdbbt line 1587", path);
  zdb::reportRuntimeError("Internal error : zdbbt line 1462", "/tmp/REL.DAT");
  // Given time, no fourth box comes up.
  ASSERT_TRUE(pumpUntil([] { return visibleBoxes().size() >= 3; }));
  // A surplus box would need time to appear, so events are pumped again before counting.
  testing_gui::pump();
  QStringList texts;
  for (QMessageBox* box : visibleBoxes()) texts << box->text();
  ASSERT_EQ(texts.size(), 3);
  // The boxes come in no promised order. Sorted, the two 1462 texts precede 1587, and
  // "/tmp/REL.DAT" precedes "/tmp/my data" because capitals sort before small letters.
  texts.sort();
  EXPECT_EQ(texts[0],
            "Internal error : zdbbt line 1462\n\nThe data file /tmp/REL.DAT is damaged or cannot be read. What can "
            "still be read of it is shown; the rest is left out.\n\nzdbtool check /tmp/REL.DAT lists the damage.\n"
            "zdbtool salvage /tmp/REL.DAT NEWFILE copies what can still be read into a new file.");
  // The path with a blank is quoted for the shell, whereas the plain path above is written without
  // quotes.
  EXPECT_TRUE(texts[1].contains("zdbtool check '/tmp/my data/zorb.dat' lists the damage."));
  EXPECT_TRUE(texts[2].startsWith("Internal error : zdbbt line 1587"));
  for (QMessageBox* box : visibleBoxes()) box->button(QMessageBox::Ok)->click();
  testing_gui::pump();
  zdb::setRuntimeErrorHandler(nullptr);
  zdb::setDamagedFileHandler(nullptr);
}

TEST(FileError, KeepsTheLastCodeItsTextAndTheFileOfTheLastFailure) {
  postFileError(zdb::kFileNotFound, "zorb");
  EXPECT_EQ(errorCode(), 2);
  EXPECT_EQ(errorText(), std::string(zdb::errorText(2)));
  EXPECT_EQ(errorFile(), "zorb");
  // Code 0 replaces the code and empties the text, but the name given with it is not taken over.
  postFileError(0, "ASSOC");
  EXPECT_EQ(errorCode(), 0);
  EXPECT_EQ(errorText(), "");
  EXPECT_EQ(errorFile(), "zorb");  // success does not hide where the last failure was
}

// Two calls to show need two to restore: after the first restore an override cursor is still in
// force.
TEST(WaitCursor, ShowsUntilRestoredAndNests) {
  showWaitCursor();
  showWaitCursor();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  restoreCursor();
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  restoreCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  restoreCursor();  // one restore too many does no harm
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
