// Cooperative threads: start returns at once, identity follows the running
// coroutine, and a thread's newer window makes its older ones refuse input
// while other threads' windows stay live.
#include "runtime/thread.h"

#include <gtest/gtest.h>

#include "runtime/window.h"
#include "tests/support/gui_helpers.h"

namespace {

using namespace runtime;
using testing_gui::pumpUntil;

// Two tests run nestedWindows on pairs of threads and watch it from outside through an Observed
// record. The test body posts events to the windows and pumps the event loop until the coroutines
// have written what it waits for, so a post is followed by a pumpUntil. Observed lives in the test
// and the coroutine holds a plain pointer to it, so both tests close the windows and wait for done
// before they return.
WindowDefinition dialog(const char* title) {
  WindowDefinition definition;
  definition.label = "TEST$WINDOW";
  definition.title = QString::fromUtf8(title);
  definition.width = 120;
  definition.height = 60;
  ControlDefinition button;
  button.kind = ControlKind::kButton;
  button.field = 1;
  button.text = QStringLiteral("&Open");
  definition.controls = {button};
  return definition;
}

struct Observed {
  std::shared_ptr<Thread> threadAtStart;
  std::shared_ptr<Thread> threadAfterEvent;
  // Borrowed pointers to locals of the coroutine, set back to null once the loop of their window
  // has ended.
  Window* outer = nullptr;
  Window* inner = nullptr;
  bool innerOpen = false;
  bool done = false;
};

// Opens a window; its button opens a second window of the same thread.
QCoro::Task<void> nestedWindows(Observed* seen) {
  seen->threadAtStart = currentThread();
  Window outer(dialog("Outer"));
  seen->outer = &outer;
  outer.open();
  while (co_await outer.accept()) {
    // Recorded before the field is checked, so an accepted event for field 99, which no control
    // here has, shows the identity after a resume without opening the inner window.
    seen->threadAfterEvent = currentThread();
    if (outer.eventCode() != event::kAccepted || outer.field() != 1) continue;
    Window inner(dialog("Inner"));
    seen->inner = &inner;
    inner.open();
    seen->innerOpen = true;
    while (co_await inner.accept()) {
    }
    // No co_await lies between this line and the end of the block, so when the test sees false the
    // inner window has already been destroyed.
    seen->innerOpen = false;
    seen->inner = nullptr;
  }
  seen->outer = nullptr;
  seen->done = true;
}

TEST(Threads, StartReturnsAtOnceAndKeepsEachThreadsIdentity) {
  Observed first, second;
  const std::size_t before = runningThreadCount();
  auto a = start([&] { return nestedWindows(&first); }, 25000);
  auto b = start([&] { return nestedWindows(&second); }, 25000);
  EXPECT_EQ(first.outer, nullptr);  // nothing runs until the starter waits
  ASSERT_TRUE(pumpUntil([&] { return first.outer && second.outer; }));
  EXPECT_EQ(runningThreadCount(), before + 2);
  EXPECT_EQ(a->stackSize(), 25000u);
  EXPECT_NE(a->id(), b->id());
  EXPECT_EQ(first.threadAtStart, a);
  EXPECT_EQ(second.threadAtStart, b);
  ASSERT_NE(first.outer, nullptr);
  ASSERT_NE(second.outer, nullptr);
  EXPECT_EQ(first.outer->thread(), a);

  // Each thread resumes as itself, whichever ran last.
  first.outer->post(event::kAccepted, 99);
  second.outer->post(event::kAccepted, 99);
  ASSERT_TRUE(pumpUntil([&] { return first.threadAfterEvent && second.threadAfterEvent; }));
  EXPECT_EQ(first.threadAfterEvent, a);
  EXPECT_EQ(second.threadAfterEvent, b);

  first.outer->post(event::kCloseWindow);
  second.outer->post(event::kCloseWindow);
  ASSERT_TRUE(pumpUntil([&] { return first.done && second.done; }));
  // done is set while the coroutine is still running, so the count may drop a little later and is
  // polled instead of compared at once.
  EXPECT_TRUE(pumpUntil([&] { return runningThreadCount() == before; }));
}

TEST(Threads, NewerWindowOfAThreadMakesItsOlderOnesRefuseInput) {
  Observed mine, other;
  start([&] { return nestedWindows(&mine); });
  start([&] { return nestedWindows(&other); });
  ASSERT_TRUE(pumpUntil([&] { return mine.outer && other.outer; }));

  mine.outer->post(event::kAccepted, 1);
  ASSERT_TRUE(pumpUntil([&] { return mine.innerOpen; }));
  EXPECT_FALSE(mine.outer->surface()->isEnabled());
  EXPECT_TRUE(mine.inner->surface()->isEnabled());
  EXPECT_TRUE(other.outer->surface()->isEnabled());  // another thread stays live

  mine.inner->post(event::kCloseWindow);
  ASSERT_TRUE(pumpUntil([&] { return !mine.innerOpen; }));
  EXPECT_TRUE(mine.outer->surface()->isEnabled());

  mine.outer->post(event::kCloseWindow);
  other.outer->post(event::kCloseWindow);
  ASSERT_TRUE(pumpUntil([&] { return mine.done && other.done; }));
}

}  // namespace
