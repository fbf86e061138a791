/*
 * Passes control along a chain of coroutine frames. Awaiting a child makes it the task's leaf, and
 * its end makes the parent the leaf again. Waits only record when the scheduler may resume that
 * leaf.
 */
#include "engine/scene/Routine.h"

#include "engine/scene/RoutineScheduler.h"

namespace engine {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> self) noexcept {
  auto& promise = self.promise();
  RoutineTask* task = promise.task;
  // A nested routine's error stays in its promise until the parent's await_resume rethrows it.
  if (promise.continuation) {
    if (task) task->leaf = promise.continuation;
    return promise.continuation;
  }
  if (task) {
    // The outermost frame stays suspended here, so DestroyFrames can still free it.
    task->leaf = self;
    task->done = true;
    task->error = promise.error;
  }
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
  auto& child = handle_.promise();
  child.task = parent.promise().task;
  child.continuation = parent;
  if (child.task) child.task->leaf = handle_;
  return handle_;
}

void Routine::await_resume() {
  if (!handle_) return;
  // Copied out first, because the promise dies with the frame.
  std::exception_ptr error = handle_.promise().error;
  handle_.destroy();
  handle_ = {};
  if (error) std::rethrow_exception(error);
}

void RoutineTask::DestroyFrames() {
  Routine::Handle h = leaf;
  while (h) {
    // Read before destroy, since the link lives inside the frame.
    Routine::Handle next = h.promise().continuation;
    h.destroy();
    h = next;
  }
  top = leaf = {};
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
  RoutineTask* task = h.promise().task;
  task->wait = WaitKind::NextFrame;
  task->resumeFrame = task->scheduler->time().frameCount + 1;
}

void Seconds::await_suspend(Routine::Handle h) const noexcept {
  RoutineTask* task = h.promise().task;
  const Time& time = task->scheduler->time();
  task->wait = WaitKind::GameTime;
  task->until = time.time + seconds;
  // Even Seconds(0) awaited in frame 10 waits until frame 11.
  task->resumeFrame = time.frameCount + 1;
}

void RealSeconds::await_suspend(Routine::Handle h) const noexcept {
  RoutineTask* task = h.promise().task;
  const Time& time = task->scheduler->time();
  task->wait = WaitKind::RealTime;
  task->until = time.realtimeSinceStartup + seconds;
  task->resumeFrame = time.frameCount + 1;
}

}  // namespace engine
