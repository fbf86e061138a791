/*
 * Builds engines that tests advance frame by frame on a manual clock, each with a temporary data
 * folder that survives a restart.
 */
#include "tests/support/TestEngine.h"

#include <atomic>
#include <cmath>
#include <random>
#include <unistd.h>

namespace testing_support {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  // The process id separates test programs running at once, and the counter separates folders
  // within one.
  path_ = std::filesystem::temp_directory_path() /
          ("newgame-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error code form does not throw on a failed removal, which matters in a destructor.
  std::filesystem::remove_all(path_, ec);
}

TestEngine::TestEngine(double frameSeconds, std::filesystem::path resourceRoot, uint64_t seed)
    : resourceRoot_(std::move(resourceRoot)), seed_(seed), frameSeconds_(frameSeconds) {
  Restart();
}

void TestEngine::Restart() {
  // The old engine must be gone before a new one uses the same folder.
  engine_.reset();
  auto clock = std::make_unique<engine::ManualClock>(frameSeconds_);
  clock_ = clock.get();
  engine::EngineConfig config;
  config.resourceRoot = resourceRoot_;
  config.dataDir = dataDir_.path();
  config.seed = seed_;
  engine_ = std::make_unique<engine::Engine>(config, std::move(clock));
}

void TestEngine::StepFrames(int frames) {
  for (int i = 0; i < frames; ++i) engine_->Frame();
}

void TestEngine::StepSeconds(double seconds) {
  // The small subtraction keeps a quotient that rounding put just above 30 from becoming 31
  // frames.
  int frames = static_cast<int>(std::ceil(seconds / clock_->frameSeconds() - 1e-9));
  StepFrames(frames);
}

}  // namespace testing_support
