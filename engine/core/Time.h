#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace engine {

/// The loop's clocks for one frame. Every value is in seconds.
struct Time {
  /// Scaled time since the previous frame, capped at maximumDeltaTime first;
  /// inside a physics step it is the fixed step.
  float deltaTime = 0;
  /// Real time since the previous frame, neither scaled nor capped.
  float unscaledDeltaTime = 0;
  /// Game time since start: the sum of scaled frame times.
  double time = 0;
  /// Sum of unscaled frame times.
  double unscaledTime = 0;
  /// Real time since start, as the clock reads it.
  double realtimeSinceStartup = 0;
  /// The fixed physics step.
  float fixedDeltaTime = 0.02f;
  /// Game time of the current or last physics step.
  double fixedTime = 0;
  float timeScale = 1;
  float maximumDeltaTime = 1.0f / 3.0f;
  int64_t frameCount = 0;
  bool inFixedStep = false;
};

/// Where the loop reads real time from.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Seconds since the clock started; read once per frame.
  virtual double Now() = 0;
  /// Called at the start of each frame with the frame rate the game asks for.
  virtual void BeginFrame(int targetFrameRate) {}
};

/// Real time, for a window played by a person. It holds the frame rate the game asks for by
/// sleeping until each frame's start, since a swap that waits for vsync is not always there
/// (software drivers, virtual displays); a late frame starts at once and is not caught up.
class WallClock : public Clock {
 public:
  double Now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  void BeginFrame(int targetFrameRate) override {
    if (targetFrameRate <= 0) return;
    using namespace std::chrono;
    const auto period = duration_cast<steady_clock::duration>(duration<double>(1.0 / targetFrameRate));
    const auto now = steady_clock::now();
    if (nextFrame_ > now) {
      std::this_thread::sleep_until(nextFrame_);
    } else if (now - nextFrame_ > period) {
      nextFrame_ = now;
    }
    nextFrame_ += period;
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point nextFrame_{};
};

/// Headless runs: every frame lasts exactly one period of the target frame rate,
/// so a run is repeatable and as fast as the machine allows.
class SimulatedClock : public Clock {
 public:
  double Now() override { return now_; }
  void BeginFrame(int targetFrameRate) override { now_ += 1.0 / (targetFrameRate > 0 ? targetFrameRate : 60); }

 private:
  double now_ = 0;
};

/// Tests: the frame length is set by hand.
class ManualClock : public Clock {
 public:
  explicit ManualClock(double frameSeconds = 1.0 / 60.0) : frame_(frameSeconds) {}
  double Now() override { return now_; }
  void BeginFrame(int) override { now_ += frame_; }
  void SetFrameSeconds(double seconds) { frame_ = seconds; }
  double frameSeconds() const { return frame_; }

 private:
  double now_ = 0;
  double frame_;
};

}  // namespace engine
