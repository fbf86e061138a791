#pragma once

#include "engine/app/Input.h"
#include "engine/app/SoundDevice.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/data/Preferences.h"
#include "engine/data/Resources.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Scene;

struct EngineConfig {
  /// Root of the loadable resources.
  std::filesystem::path resourceRoot = NEWGAME_RESOURCE_DIR;
  /// The persistent data folder (progress, preferences, outbox).
  std::filesystem::path dataDir;
  uint64_t seed = 0;
  bool headless = true;
  /// The game plays by itself (the program's --bot); game code decides what that means.
  bool autoplay = false;
  int screenWidth = 1080;
  int screenHeight = 1920;
};

/// What the game may ask of the application it runs in.
struct Application {
  /// Frames per second the game asks for; the simulated clock follows it.
  int targetFrameRate = 60;
  /// When off, only the first pointer reaches the interface.
  bool multiTouchEnabled = true;
  std::string version = "1.0.0";
  bool paused = false;
};

/// Screen size in pixels.
struct Screen {
  int width = 1080;
  int height = 1920;
};

/// The frame loop and the services every scene shares: clocks, input, resources,
/// preferences, random numbers. One engine runs one scene at a time.
class Engine {
 public:
  Engine(EngineConfig config, std::unique_ptr<Clock> clock);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The engine of the running program, for the few static entry points the game
  /// design asks for (saved progress, resource loads by path). Null when none exists.
  static Engine* Current();

  const Time& time() const { return time_; }
  void SetTimeScale(float scale) { time_.timeScale = scale < 0 ? 0 : scale; }
  Clock& clock() { return *clock_; }
  Input& input() { return input_; }
  Resources& resources() { return resources_; }
  Preferences& preferences() { return preferences_; }
  Random& random() { return random_; }
  Application& application() { return application_; }
  Screen& screen() { return screen_; }
  const EngineConfig& config() const { return config_; }
  const std::filesystem::path& persistentDataPath() const { return config_.dataDir; }
  /// The sound device, or null when the game runs silent (headless, tests, no device).
  SoundDevice* audio() const { return audio_.get(); }
  void SetAudioOutput(std::unique_ptr<SoundDevice> output);

  /// The running scene; an empty one until a scene is loaded.
  Scene& scene() { return *scene_; }
  /// Replaces the running scene with the scene file at a resource path; false (and an
  /// empty scene) when it cannot be loaded.
  bool LoadScene(std::string_view path);
  /// Replaces the running scene with an empty one.
  Scene& NewScene(std::string name);

  /// Runs one frame: clock, input, starts, fixed steps, updates, routines, late updates,
  /// drawing, destruction.
  void Frame();
  /// Real time counts from now: call it when loading is done, so the time spent loading is not
  /// played as game time (and physics steps) in the first frame. A recording holds the times
  /// from here, and a replay, restarted before its first frame, reads them back unchanged.
  void RestartFrameClock() {
    clockOrigin_ = clock_->Now();
    lastClock_ = 0;
  }
  /// Runs the Start of everything loaded so far (and of what those Starts create), which the first
  /// frame would otherwise run. The loading thread calls it while the window opens, so the first
  /// frame has only its own steps left; nothing else may touch the engine meanwhile.
  void StartLoadedObjects();
  /// Pauses or resumes the application and tells every component (`OnPause`). While paused the
  /// frames go on (input, drawing) but game time stands still: no physics step, no game-time wait.
  void SetPaused(bool paused);

  void RequestQuit(int exitCode = 0) {
    quitRequested_ = true;
    exitCode_ = exitCode;
  }
  bool quitRequested() const { return quitRequested_; }
  int exitCode() const { return exitCode_; }

  /// Game-level happenings the program may watch (the kit sends "LevelEnd" for every
  /// completed level it hears of); the engine itself gives them no meaning.
  void Notify(std::string_view event) {
    if (onNotify) onNotify(event);
  }
  std::function<void(std::string_view)> onNotify;

  /// Runs before this frame's input takes effect (the window and replays feed input here).
  std::function<void(Engine&)> onPoll;
  /// Runs after input is read, before the scene's starts (bots and replays feed input here).
  std::function<void(Engine&)> onInput;
  /// Runs after the late updates (the window draws here).
  std::function<void(Engine&)> onDraw;
  /// Runs at the very end of the frame, after destruction.
  std::function<void(Engine&)> onFrameEnd;

 private:
  EngineConfig config_;
  std::unique_ptr<Clock> clock_;
  Time time_;
  Input input_;
  Resources resources_;
  Preferences preferences_;
  Random random_;
  Application application_;
  Screen screen_;
  std::unique_ptr<SoundDevice> audio_;
  std::unique_ptr<Scene> scene_;
  double lastClock_ = 0;
  // The clock's reading that real time counts from.
  double clockOrigin_ = 0;
  double accumulator_ = 0;
  bool quitRequested_ = false;
  int exitCode_ = 0;
};

/// The default persistent data folder: $XDG_DATA_HOME/newgame, else ~/.local/share/newgame.
std::filesystem::path DefaultDataDir();

}  // namespace engine
