/*
 * Runs the frame loop and owns the services scenes share, such as the clock, input, preferences
 * and sound. Construction settles the data folder, loads the preferences and leaves an empty
 * scene, which NewScene or LoadScene replaces. Frame turns a clock reading into real and game
 * time, lets the hooks feed input, then drives the scene from starts to destruction. Scenes are
 * handed the address of the engine's Time, which Frame changes in place between phases.
 */
#include "engine/app/Engine.h"

#include "engine/core/FileIO.h"
#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cstdlib>

namespace engine {
namespace {
Engine* current = nullptr;
// Frame-time sums are rounded; a step that is due within this much runs now.
constexpr double kStepSlack = 1e-6;

/// A run killed mid-write leaves its temporary file behind; no later run would ever finish it.
void RemoveLeftoverTemporaryFiles(const std::filesystem::path& dataDir) {
  auto removed = RemoveAtomicWriteLeftovers(dataDir);
  if (removed.empty()) return;
  std::string names;
  for (auto& name : removed) names += (names.empty() ? "" : ", ") + name;
  Log::Info(fmt::format("Removed {} unfinished temporary file(s) from {}: {}", removed.size(), dataDir.string(), names));
}

}  // namespace

// A variable that is set but empty counts as unset. With neither usable, the folder depends on
// where the program was started.
std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "newgame";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "newgame";
  return std::filesystem::current_path() / "newgame-data";
}

Engine::Engine(EngineConfig config, std::unique_ptr<Clock> clock)
    : config_(std::move(config)),
      clock_(clock ? std::move(clock) : std::make_unique<SimulatedClock>()),
      resources_(config_.resourceRoot, this),
      random_(config_.seed) {
  if (config_.dataDir.empty()) config_.dataDir = DefaultDataDir();
  screen_.width = config_.screenWidth;
  screen_.height = config_.screenHeight;
  RemoveLeftoverTemporaryFiles(config_.dataDir);
  preferences_ = Preferences(config_.dataDir / "preferences.json");
  preferences_.Load();
  current = this;
  scene_ = std::make_unique<Scene>(this, "Empty", true, &time_);
  // Real time counts from here (or from RestartFrameClock), so a recording's times start at 0 as a
  // replay's clock does.
  clockOrigin_ = clock_->Now();
}

Engine::~Engine() {
  // The scene was given a pointer to this engine, so it goes first, while the sound device and
  // Current() still answer.
  scene_.reset();
  audio_.reset();
  if (current == this) current = nullptr;
}

Engine* Engine::Current() { return current; }

void Engine::SetAudioOutput(std::unique_ptr<SoundDevice> output) { audio_ = std::move(output); }

Scene& Engine::NewScene(std::string name) {
  scene_.reset();
  scene_ = std::make_unique<Scene>(this, std::move(name), true, &time_);
  return *scene_;
}

bool Engine::LoadScene(std::string_view path) {
  // The old scene goes before the path is checked, so a refused or missing path leaves an empty
  // scene too.
  Scene& scene = NewScene(std::string(path));
  if (!Resources::IsSafePath(path)) {
    Log::Warning(fmt::format("Scene \"{}\" refused: the path must stay inside the resource folder", path));
    return false;
  }
  auto file = resources_.FindFile(path);
  if (!file || file->extension() != ".json") {
    Log::Error(fmt::format("Scene {} was not found under {}", path, resources_.root().string()));
    return false;
  }
  if (!LoadObjectsFromFile(scene, *file, &resources_)) return false;
  Log::Info(fmt::format("Loaded scene {} ({} objects)", path, scene.objects().size()));
  return true;
}

void Engine::StartLoadedObjects() { scene_->RunPendingStarts(); }

void Engine::Frame() {
  clock_->BeginFrame(application_.targetFrameRate);
  double now = clock_->Now() - clockOrigin_;
  double unscaled = std::max(0.0, now - lastClock_);
  lastClock_ = now;

  time_.frameCount += 1;
  time_.unscaledDeltaTime = static_cast<float>(unscaled);
  // A paused application advances no game time, so no physics step and no game-time wait runs.
  const float scale = application_.paused ? 0.0f : time_.timeScale;
  // The cap comes before the scale: with a maximum of 0.1 and a scale of 2, a hitch of 0.5 seconds
  // advances the game by 0.2.
  time_.deltaTime = std::min(static_cast<float>(unscaled), time_.maximumDeltaTime) * scale;
  time_.time += time_.deltaTime;
  time_.unscaledTime += unscaled;
  time_.realtimeSinceStartup = now;

  if (onPoll) onPoll(*this);
  // What onPoll queued is taken up here at once; what onInput queues waits for the next frame.
  input_.BeginFrame();
  if (onInput) onInput(*this);

  Scene& scene = *scene_;
  scene.RunPendingStarts();

  accumulator_ += time_.deltaTime;
  const float frameDelta = time_.deltaTime;
  // Whole steps are paid out of the saved time and the rest carries over: 0.05 seconds with a step
  // of 0.02 runs two steps and leaves 0.01. A step length of zero would never use the time up,
  // hence the first test.
  while (time_.fixedDeltaTime > 0 && accumulator_ + kStepSlack >= time_.fixedDeltaTime) {
    accumulator_ -= time_.fixedDeltaTime;
    time_.fixedTime += time_.fixedDeltaTime;
    time_.inFixedStep = true;
    // Code run by a step must read the step's length here; the frame's own value is back before
    // Update.
    time_.deltaTime = time_.fixedDeltaTime;
    scene.FixedStep();
    time_.inFixedStep = false;
    time_.deltaTime = frameDelta;
    scene.RunPendingStarts();
  }
  if (accumulator_ < 0) accumulator_ = 0;

  scene.Update();
  scene.ResumeRoutines();
  scene.LateUpdate();
  if (onDraw) onDraw(*this);
  scene.FlushDestroyed();
  if (onFrameEnd) onFrameEnd(*this);
}

void Engine::SetPaused(bool paused) {
  // Repeating the current state must not notify the components again.
  if (application_.paused == paused) return;
  application_.paused = paused;
  if (audio_) audio_->SetPaused(paused);
  scene_->NotifyPause(paused);
}

}  // namespace engine
