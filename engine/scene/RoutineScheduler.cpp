#include "engine/scene/RoutineScheduler.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace engine {
namespace {
// Sums of frame times drift by rounding; a wait that is due within this much counts as due.
constexpr double kTimeSlack = 1e-7;
}  // namespace

RoutineScheduler::~RoutineScheduler() { StopAll(); }

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
  if (!routine.handle()) return {};
  // Room for a crowded level's routines, so starting one in play does not grow the list; made at
  // the first start, since every prefab's template scene has a scheduler too.
  if (tasks_.capacity() == 0) tasks_.reserve(256);
  auto task = std::allocate_shared<RoutineTask>(RoutinePoolAllocator<RoutineTask>());
  task->top = task->leaf = routine.handle();
  task->owner = owner;
  task->scheduler = this;
  routine.handle().promise().task = task.get();
  tasks_.push_back(task);
  Run(*task);
  return RoutineHandle(task);
}

void RoutineScheduler::Run(RoutineTask& task) {
  task.wait = WaitKind::None;
  task.running = true;
  task.leaf.resume();
  task.running = false;
  Finish(task);
}

void RoutineScheduler::Finish(RoutineTask& task) {
  if (task.done && task.error) {
    try {
      std::rethrow_exception(task.error);
    } catch (const std::exception& error) {
      Log::Exception(error);
    } catch (...) {
      Log::Exception("a routine ended with an unknown exception");
    }
    task.error = nullptr;
  }
  if (task.done || task.stopRequested) {
    task.DestroyFrames();
    task.done = true;
  }
}

bool RoutineScheduler::IsDue(const RoutineTask& task) const {
  if (task.done || task.stopRequested || time_.frameCount < task.resumeFrame) return false;
  switch (task.wait) {
    case WaitKind::None:
    case WaitKind::NextFrame: return true;
    case WaitKind::GameTime: return time_.time + kTimeSlack >= task.until;
    case WaitKind::RealTime: return time_.realtimeSinceStartup + kTimeSlack >= task.until;
  }
  return false;
}

void RoutineScheduler::ResumeDue() {
  // Routines started while resuming run their first part at once and wait for a later frame.
  size_t count = tasks_.size();
  for (size_t i = 0; i < count && i < tasks_.size(); ++i) {
    auto task = tasks_[i];
    if (IsDue(*task)) Run(*task);
  }
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](auto& t) { return t->done; }), tasks_.end());
}

void RoutineScheduler::StopTask(RoutineTask& task) {
  if (task.done) return;
  if (task.running) {
    // It is on the stack right now; its frames go once it next waits.
    task.stopRequested = true;
    return;
  }
  task.DestroyFrames();
  task.done = true;
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
  if (auto task = handle.task(); task && task->scheduler == this) StopTask(*task);
}

void RoutineScheduler::StopOwnedBy(const Component* owner) {
  for (auto& task : tasks_)
    if (task->owner == owner) StopTask(*task);
}

void RoutineScheduler::StopAll() {
  for (auto& task : tasks_) StopTask(*task);
}

size_t RoutineScheduler::RunningCount() const {
  return static_cast<size_t>(std::count_if(tasks_.begin(), tasks_.end(), [](auto& t) { return !t->done; }));
}

}  // namespace engine
