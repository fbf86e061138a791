#pragma once

#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

#include <filesystem>
#include <memory>

namespace testing_support {

/// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// A headless engine on a manual clock with its own data folder: the scene fixture of every test.
class TestEngine {
 public:
  explicit TestEngine(double frameSeconds = 1.0 / 60.0,
                      std::filesystem::path resourceRoot = NEWGAME_RESOURCE_DIR, uint64_t seed = 1);

  engine::Engine& engine() { return *engine_; }
  engine::Scene& scene() { return engine_->scene(); }
  engine::ManualClock& clock() { return *clock_; }
  const std::filesystem::path& dataDir() const { return dataDir_.path(); }

  void StepFrames(int frames);
  /// Steps whole frames until at least this much real time has passed on the manual clock.
  void StepSeconds(double seconds);
  /// Builds a new engine on the same data folder, as a restart of the program would.
  void Restart();

 private:
  TempDir dataDir_;
  std::filesystem::path resourceRoot_;
  uint64_t seed_;
  double frameSeconds_;
  engine::ManualClock* clock_ = nullptr;
  std::unique_ptr<engine::Engine> engine_;
};

/// Keeps the console quiet and captures what is logged while it lives.
class QuietLog : public engine::LogCapture {
 public:
  QuietLog() { engine::Log::SetConsoleEnabled(false); }
  ~QuietLog() { engine::Log::SetConsoleEnabled(true); }
};

}  // namespace testing_support
