#pragma once

#include "engine/scene/RoutinePool.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>

namespace engine {

class Component;
class RoutineScheduler;
struct RoutineTask;

/// A waiting routine: a C++20 coroutine owned by a component and resumed by the
/// frame loop. It waits with `co_await NextFrame()`, `co_await Seconds(t)`,
/// `co_await RealSeconds(t)` or `co_await` another routine (until that one ends).
///
/// A Routine is a plain handle with no destructor: GCC 12 mishandles temporaries
/// with destructors inside co_await expressions. The scheduler owns started
/// routines; an awaited routine is owned by the routine awaiting it.
class [[nodiscard]] Routine {
 public:
  struct promise_type {
    RoutineTask* task = nullptr;
    std::coroutine_handle<promise_type> continuation;
    std::exception_ptr error;

    // Frames come from the routine pool: a routine started in play takes no heap once one of its
    // size has ended before.
    static void* operator new(std::size_t size) { return RoutinePool::Allocate(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { RoutinePool::Free(frame, size); }

    Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> self) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle handle() const { return handle_; }

  // Awaiting a routine runs it inside the awaiting one until it ends.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume();

 private:
  Handle handle_;
};

enum class WaitKind { None, NextFrame, GameTime, RealTime };

/// One started routine: its chain of awaiting frames and what its innermost frame waits for.
struct RoutineTask {
  Routine::Handle top;
  Routine::Handle leaf;
  Component* owner = nullptr;
  RoutineScheduler* scheduler = nullptr;
  WaitKind wait = WaitKind::None;
  double until = 0;          // game or real time to resume at
  int64_t resumeFrame = 0;   // earliest frame to resume in
  bool done = false;
  bool running = false;
  bool stopRequested = false;
  std::exception_ptr error;

  /// Destroys every frame of the chain, innermost first.
  void DestroyFrames();
};

/// A started routine as its owner sees it; reads as not running once it ends or is stopped.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineTask> task) : task_(std::move(task)) {}
  bool IsRunning() const {
    auto t = task_.lock();
    return t && !t->done && !t->stopRequested;
  }
  std::shared_ptr<RoutineTask> task() const { return task_.lock(); }

 private:
  std::weak_ptr<RoutineTask> task_;
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

/// Waits this many seconds of game time (held while the time scale is 0).
struct Seconds {
  double seconds;
  explicit Seconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

/// Waits this many seconds of real time, whatever the time scale.
struct RealSeconds {
  double seconds;
  explicit RealSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

}  // namespace engine
