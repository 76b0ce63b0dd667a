// Cooperative threads on coroutines: identity, start and the thread-modal
// stack of input surfaces.
#include "runtime/thread.h"

#include <QCoreApplication>
#include <algorithm>
#include <string>

#include "zdb/internal_error.h"

namespace runtime {

namespace {

std::shared_ptr<Thread> current;
int nextThreadId = 1;
std::size_t running = 0;

// The body of every thread: runs the procedure and reports an internal error
// that escapes it instead of losing it in a detached task.
QCoro::Task<void> runThread(Procedure procedure, std::shared_ptr<Thread> self) {
  try {
    co_await procedure();
  } catch (const zdb::InternalError& error) {
    zdb::reportRuntimeError(error.what());
  } catch (const std::exception& error) {
    zdb::reportRuntimeError(error.what());
  }
  --running;
  if (current == self) current.reset();
}

}  // namespace

void Thread::pushSurface(const void* surface, InputSwitch inputSwitch) {
  if (!surfaces_.empty()) surfaces_.back().inputSwitch(false);
  surfaces_.push_back({surface, std::move(inputSwitch)});
}

void Thread::removeSurface(const void* surface) {
  auto it = std::find_if(surfaces_.begin(), surfaces_.end(),
                         [surface](const Surface& s) { return s.id == surface; });
  if (it == surfaces_.end()) return;
  const bool wasNewest = (it + 1 == surfaces_.end());
  surfaces_.erase(it);
  if (wasNewest && !surfaces_.empty()) surfaces_.back().inputSwitch(true);
}

std::shared_ptr<Thread> start(Procedure procedure, std::size_t stackSize) {
  auto thread = std::make_shared<Thread>(nextThreadId++, stackSize);
  ++running;
  // The new thread first runs from the event loop, once the starter awaits:
  // the starter is never interrupted between two of its awaits.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [procedure = std::move(procedure), thread] {
        auto resumed = current;
        current = thread;
        runThread(procedure, thread);  // detached: the task frees itself when done
        current = resumed;
      },
      Qt::QueuedConnection);
  return thread;
}

std::shared_ptr<Thread> currentThread() { return current; }

void resumeThread(const std::shared_ptr<Thread>& thread) { current = thread; }

std::size_t runningThreadCount() { return running; }

}  // namespace runtime
