#pragma once

#include "engine/core/Time.h"
#include "engine/scene/Routine.h"

#include <memory>
#include <vector>

namespace engine {

/// Runs the routines of one scene. A routine starts at once and runs until its
/// first wait; the loop resumes due routines once per frame, in start order.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time) : time_(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  RoutineHandle Start(Component* owner, Routine routine);
  void ResumeDue();
  void Stop(const RoutineHandle& handle);
  void StopOwnedBy(const Component* owner);
  void StopAll();
  size_t RunningCount() const;

  const Time& time() const { return time_; }

 private:
  void Run(RoutineTask& task);
  void Finish(RoutineTask& task);
  bool IsDue(const RoutineTask& task) const;
  void StopTask(RoutineTask& task);

  const Time& time_;
  std::vector<std::shared_ptr<RoutineTask>> tasks_;
};

}  // namespace engine
