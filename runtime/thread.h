// Cooperative threads: each procedure started from the menu runs as a C++20
// coroutine on the one GUI thread. A thread switches only where it awaits
// (the next event of a window, a message box, a dialog), so code between two
// awaits can never be interrupted.
//
// Each thread keeps its identity and the stack of its open input surfaces
// (windows and boxes): the newest one takes input, the older ones of the same
// thread refuse it until it goes (thread-modal); other threads are unaffected.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

namespace runtime {

using Procedure = std::function<QCoro::Task<void>()>;

class Thread {
 public:
  Thread(int id, std::size_t stackSize) : id_(id), stackSize_(stackSize) {}
  int id() const { return id_; }
  // Coroutines have no stack of their own; the request is kept for the record.
  std::size_t stackSize() const { return stackSize_; }

  // An input surface is anything that can be told to take or refuse input.
  using InputSwitch = std::function<void(bool enabled)>;
  void pushSurface(const void* surface, InputSwitch inputSwitch);
  void removeSurface(const void* surface);
  std::size_t surfaceCount() const { return surfaces_.size(); }

 private:
  struct Surface {
    const void* id;
    InputSwitch inputSwitch;
  };
  int id_;
  std::size_t stackSize_;
  std::vector<Surface> surfaces_;
};

// Runs `procedure` as a new thread and returns at once; the thread begins
// when the starting thread next awaits.
std::shared_ptr<Thread> start(Procedure procedure, std::size_t stackSize = 0);

// The thread whose code is running now (the one that last resumed).
std::shared_ptr<Thread> currentThread();

// Called by every runtime await after it resumes, so that identity follows
// the coroutine that is running.
void resumeThread(const std::shared_ptr<Thread>& thread);

// Threads that have not finished yet.
std::size_t runningThreadCount();

}  // namespace runtime
