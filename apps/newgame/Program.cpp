#include "apps/newgame/Program.h"

#include "apps/CommandLine.h"
#include "apps/ResourceRoot.h"
#include "apps/newgame/DataReset.h"

#include "engine/app/Engine.h"
#include "engine/app/InputRecording.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/FileIO.h"
#include "engine/core/Log.h"
#include "engine/data/Fields.h"
#include "engine/physics/SimulationHash.h"
#include "engine/scene/Scene.h"
#include "engine/window/SceneRenderer.h"
#include "engine/window/Window.h"
#include "engine/window/WorldRenderer.h"
#include "game/bot/BalanceReport.h"
#include "game/loop/PlayData.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <thread>

namespace newgame {
namespace {

struct Options {
  bool headless = false;
  bool bot = false;
  bool reset = false;
  double seconds = 0;
  int levels = 0;
  uint64_t seed = 0;
  std::string dataDir;
  std::string resources;
  std::string record;
  std::string replay;
  bool verify = false;
  std::string screenshot;
  // With --replay: game time before which frames are simulated but not drawn (0: draw every frame).
  double drawFrom = 0;
  // 0: not given; a window then fits the display, a headless run takes 1080 x 1920.
  int width = 0;
  int height = 0;
  int startLevel = -1;
  std::string report;
  // Samples per pixel for the world's edges; 1 draws without smoothing, for slow (software) drawing.
  int samples = 4;
};

using apps::DefaultResourceRoot;

/// A whole number in lowest..highest, checked on the text itself: CLI11's own conversion lets
/// "-1" and values past the type's largest wrap or saturate.
CLI::Validator WholeNumber(uint64_t lowest, uint64_t highest) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        uint64_t value = 0;
        bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (digits && ec == std::errc() && end == text.data() + text.size() && value >= lowest && value <= highest)
          return {};
        return fmt::format("{} is not allowed: give a whole number from {} to {}", text, lowest, highest);
      },
      fmt::format("INT in [{} - {}]", lowest, highest));
}

/// A finite number of seconds above 0 and at most `highest`.
CLI::Validator Seconds(double highest) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        double value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (!text.empty() && ec == std::errc() && end == text.data() + text.size() && std::isfinite(value) &&
            value > 0 && value <= highest)
          return {};
        return fmt::format("{} is not allowed: give a number of seconds above 0 and at most {:.0f}", text, highest);
      },
      fmt::format("SECONDS in (0 - {:.0f}]", highest));
}

}  // namespace

int RunProgram(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  Options options;
  const std::string defaultDataDir = engine::DefaultDataDir().string();
  CLI::App app{"NewGame: steer the rider, swing the hammer."};
  app.name("newgame");
  app.footer("\nData folder: " + defaultDataDir +
             " (under $XDG_DATA_HOME, else ~/.local/share) unless --data-dir is given.\n"
             "It holds the progress (ngplaydata), the preferences (preferences.json) and the services' outboxes\n"
             "(*-outbox.jsonl, *-outbox.1.jsonl). To start afresh, run once with --reset, which removes those\n"
             "files and nothing else, or point --data-dir at an empty folder.\n"
             "\nA headless run without --seconds, --levels or --replay runs until it is stopped.\n"
             "\nExit codes:\n"
             "  0  the run ended as asked, or the window was closed\n"
             "  1  an error stopped it: the main scene did not load, the game loop failed (headless), the\n"
             "     window or the screenshot failed, --reset could not remove a file, or --verify found a level\n"
             "     end that differs from the recording\n"
             "  2  a bad command line, or a --replay or --report file that cannot be used\n");
  app.add_flag("--headless", options.headless, "Run without a window or sound, on the simulated clock");
  app.add_flag("--bot", options.bot, "Play by itself: steer at the nearest enemy and swing when close");
  app.add_option("--seconds", options.seconds, "End the run after this many seconds of game time (default: no limit)")
      ->check(Seconds(1e7));
  app.add_option("--levels", options.levels,
                 "End the run in the frame the Nth level end is reported (default: no limit)")
      ->check(WholeNumber(1, std::numeric_limits<int>::max()));
  app.add_option("--seed", options.seed, "Seed of the random generator")
      ->check(WholeNumber(0, std::numeric_limits<uint64_t>::max()))
      ->capture_default_str();
  app.add_option("--data-dir", options.dataDir, "Persistent data folder: progress, preferences, outboxes")
      ->default_str(defaultDataDir);
  app.add_flag("--reset", options.reset,
               "Start afresh: remove the progress, the preferences and the outboxes from the data folder first");
  app.add_option("--resources", options.resources, "Resource folder")
      ->check(CLI::ExistingDirectory)
      ->default_str(DefaultResourceRoot().string());
  app.add_option("--record", options.record, "Write every frame's input to this file");
  app.add_option("--replay", options.replay, "Play a recorded run back; it reproduces the run")
      ->check(CLI::ExistingFile)
      ->excludes("--record");
  app.add_flag("--verify", options.verify,
               "With --replay: check every level end's state hash against the recording; exit 1 at the first "
               "that differs")
      ->needs("--replay");
  app.add_option("--screenshot", options.screenshot, "Write the last frame drawn to this PNG file (needs a window)");
  app.add_option("--draw-from", options.drawFrom,
                 "With --replay and --screenshot: draw only the frames from this many seconds of game time on; "
                 "the run is the same, the frames before it are played without being drawn")
      ->check(Seconds(1e7))
      ->needs("--replay")
      ->needs("--screenshot");
  app.add_option("--start-level", options.startLevel, "Save this level index before the game starts, so it is played first")
      ->check(WholeNumber(0, std::numeric_limits<int32_t>::max()));
  app.add_option("--report", options.report, "Write one CSV row per level played to this file");
  app.add_option("--width", options.width, "Window (or headless screen) width in pixels; with one side only, the other follows 9:16 "
                 "(default: fits the display; headless 1080 x 1920)")
      ->check(WholeNumber(64, 16384));
  app.add_option("--height", options.height, "Window (or headless screen) height in pixels")
      ->check(WholeNumber(64, 16384));
  app.add_option("--samples", options.samples,
                 "Samples per pixel that smooth the world's edges; 1 draws without smoothing, which a computer "
                 "drawing without a graphics card does several times faster")
      ->check(WholeNumber(1, 16))
      ->capture_default_str();
  if (auto code = apps::ParseCommandLine(app, argc, argv)) return *code;

  std::shared_ptr<engine::InputReplay> replay;
  std::unique_ptr<engine::ReplayDataFolder> replayData;
  if (!options.replay.empty()) {
    replay = engine::InputReplay::Load(options.replay);
    if (!replay) return 2;
    // The recording says how the run started.
    const auto& header = replay->header();
    options.seed = header.seed;
    options.width = header.width;
    options.height = header.height;
    // A replay takes no live input; it opens a window only to draw its screenshot.
    options.headless = options.screenshot.empty();
    if (options.verify && replay->levelEnds().empty()) {
      std::fprintf(stderr, "--verify: the recording %s holds no level end to check\n", options.replay.c_str());
      return 2;
    }
    if (options.reset) {
      std::fprintf(stderr, "--reset: a replay runs on a data folder of its own, made from the recording\n");
      return 2;
    }
    try {
      replayData = std::make_unique<engine::ReplayDataFolder>(header, options.dataDir);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "--data-dir: %s\n", error.what());
      return 2;
    }
    options.dataDir = replayData->path().string();
    try {
      const auto& o = header.options;
      options.levels = o.contains("levels") ? engine::detail::ReadInteger<int>(o["levels"]) : 0;
      options.seconds = o.contains("seconds") ? engine::detail::ReadFloat<double>(o["seconds"]) : 0.0;
      options.bot = o.value("bot", false);
      options.startLevel = o.contains("startLevel") ? engine::detail::ReadInteger<int>(o["startLevel"]) : -1;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "--replay %s: the recorded options are damaged (%s)\n", options.replay.c_str(), error.what());
      return 2;
    }
  }

  if (!options.screenshot.empty() && options.headless) {
    std::fprintf(stderr, "--screenshot needs a window; leave out --headless (SDL_VIDEODRIVER=offscreen draws without a display)\n");
    return 2;
  }

  if (!options.record.empty()) {
    // Found out now rather than when the first frames are saved, after the run has begun.
    try {
      engine::WriteFileAtomic(options.record, std::string());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "--record %s: %s\n", options.record.c_str(), error.what());
      return 2;
    }
  }

  if (options.reset &&
      !ResetDataFolder(options.dataDir.empty() ? engine::DefaultDataDir() : std::filesystem::path(options.dataDir)))
    return 1;

  if (options.width == 0 && options.height == 0) {
    // A window without a size fits the display (Window::Open); a headless screen is 1080 x 1920.
    if (options.headless) {
      options.width = 1080;
      options.height = 1920;
    }
  } else if (options.width == 0) {
    options.width = std::max(64, options.height * 9 / 16);
  } else if (options.height == 0) {
    options.height = std::max(64, options.width * 16 / 9);
  }

  engine::EngineConfig config;
  config.resourceRoot =
      options.resources.empty() ? DefaultResourceRoot() : std::filesystem::path(options.resources);
  config.dataDir = options.dataDir;
  config.seed = options.seed;
  config.headless = options.headless;
  config.autoplay = options.bot;
  config.screenWidth = options.width;
  config.screenHeight = options.height;
  std::unique_ptr<engine::Clock> clock;
  engine::ReplayClock* replayClock = nullptr;
  if (replay) {
    auto owned = std::make_unique<engine::ReplayClock>(replay);
    replayClock = owned.get();
    clock = std::move(owned);
  } else if (options.headless) {
    clock = std::make_unique<engine::SimulatedClock>();
  } else {
    clock = std::make_unique<engine::WallClock>();
  }
  std::unique_ptr<engine::Window> window;
  std::unique_ptr<engine::SceneRenderer> renderer;
  auto openWindow = [&] {
    window = engine::Window::Open("NewGame", options.width, options.height);
    if (!window) return false;
    // A run that plays itself is watched, not played: it keeps going without the focus.
    window->SetPauseOnFocusLoss(!options.bot);
    config.screenWidth = window->width();
    config.screenHeight = window->height();
    renderer = engine::SceneRenderer::Create(config.resourceRoot);
    if (renderer) renderer->world().SetSamples(options.samples);
    return true;
  };
  // The window and its context open while the main scene loads, unless a recording needs the
  // window's size in its header before anything loads.
  const bool openWhileLoading = !options.headless && options.record.empty();
  if (!options.headless && !openWhileLoading && !openWindow()) return 1;
  if (openWhileLoading && config.screenWidth == 0) {
    // The scene loads for the size the window is likely to get; the real one is set when it opens.
    config.screenWidth = 540;
    config.screenHeight = 960;
  }
  engine::Engine engine(config, std::move(clock));

  std::unique_ptr<engine::InputRecorder> recorder;
  if (!options.record.empty()) {
    engine::RecordingHeader header;
    header.seed = options.seed;
    header.width = config.screenWidth;
    header.height = config.screenHeight;
    header.headless = options.headless;
    header.options = {{"levels", options.levels}, {"seconds", options.seconds}, {"bot", options.bot},
                      {"startLevel", options.startLevel}};
    header.data = engine::SnapshotDataFolder(engine.persistentDataPath());
    recorder = std::make_unique<engine::InputRecorder>(options.record, header);
    engine.onInput = [&](engine::Engine& e) { recorder->Capture(e); };
  }
  int framesDrawn = 0;
  std::chrono::steady_clock::time_point firstFrame;
  engine::AudioOutput* mixer = nullptr;  // the engine owns it
  if (!options.headless) {
    // The mixer takes voices at once; the device opens after the first frame is shown, on a thread
    // of its own, since opening it takes about a tenth of a second.
    auto output = engine::AudioOutput::Create();
    mixer = output.get();
    engine.SetAudioOutput(std::move(output));
    engine.onPoll = [&](engine::Engine& e) { window->Poll(e); };
    engine.onDraw = [&](engine::Engine& e) {
      // Drawing changes nothing in the game, so a replay may skip it until the frames it is after.
      if (e.time().time + 1e-9 < options.drawFrom) return;
      if (renderer) renderer->Draw(e, window->width(), window->height());
      window->Present();
      if (++framesDrawn == 1) {
        firstFrame = std::chrono::steady_clock::now();
        engine::Log::Info(fmt::format("[Window] First frame drawn {:.1f} ms after start",
                                      std::chrono::duration<double, std::milli>(firstFrame - started).count()));
      }
    };
  }
  if (replay) {
    engine.onPoll = [&](engine::Engine& e) { replay->Feed(e, replayClock->framesRead() - 1); };
    engine.onFrameEnd = [&](engine::Engine& e) {
      if (replayClock->finished()) e.RequestQuit(0);
    };
  }

  std::unique_ptr<NewGame::BalanceReport> report;
  if (!options.report.empty()) {
    report = std::make_unique<NewGame::BalanceReport>(options.report);
    if (!report->ok()) {
      std::fprintf(stderr, "--report %s: cannot write the file\n", options.report.c_str());
      return 2;
    }
    auto previous = std::move(engine.onFrameEnd);
    engine.onFrameEnd = [&report, previous](engine::Engine& e) {
      report->Observe(e);
      if (previous) previous(e);
    };
  }
  if (options.startLevel >= 0) {
    // Written where the loop reads it, so the first cycle starts there with its usual lines.
    NewGame::PlayData progress = NewGame::PlayData::Load(1);
    progress.levelIndex = options.startLevel;
    progress.Save();
  }

  std::optional<engine::LevelEndVerifier> verifier;
  if (options.verify) verifier.emplace(replay->levelEnds());
  int levelsEnded = 0;
  engine.onNotify = [&](std::string_view event) {
    if (event != "LevelEnd") return;
    ++levelsEnded;
    // The state hash lets a replay prove it met the same level end.
    const engine::LevelEndCheck check{levelsEnded, engine.time().frameCount, engine::SimulationHash(engine.scene())};
    engine::Log::Info(fmt::format("[Replay] Level {} ended at frame {}, state hash {}", check.level, check.frame,
                                  engine::HashText(check.hash)));
    if (recorder) recorder->AddLevelEnd(check);
    if (verifier) {
      if (auto difference = verifier->Check(check.frame, check.hash)) {
        engine::Log::Error("[Replay] " + *difference);
        engine.RequestQuit(1);
        return;
      }
    }
    if (options.levels > 0 && levelsEnded >= options.levels) engine.RequestQuit(0);
  };
  bool loaded = false;
  if (openWhileLoading) {
    // Nothing else touches the engine until the loading thread is done; what it throws is thrown here.
    std::exception_ptr failure;
    std::thread loading([&] {
      try {
        loaded = engine.LoadScene("Scenes/Main");
        // The first level is made by the scene's Starts: made here, it is ready when the window is.
        // A replay runs them in its first frame, as the recorded run did.
        if (loaded && !replay) engine.StartLoadedObjects();
      } catch (...) {
        failure = std::current_exception();
      }
    });
    const bool opened = openWindow();
    loading.join();
    if (failure) std::rethrow_exception(failure);
    if (!opened) return 1;
    engine.screen().width = config.screenWidth;
    engine.screen().height = config.screenHeight;
  } else {
    loaded = engine.LoadScene("Scenes/Main");
  }
  if (!loaded) return 1;
  engine.RestartFrameClock();

  const double limit = options.seconds > 0 ? options.seconds : std::numeric_limits<double>::infinity();
  while (!engine.quitRequested()) {
    engine.Frame();
    if (window && framesDrawn >= 1 && mixer) {
      using Opening = engine::AudioOutput::Opening;
      mixer->OpenDeviceInBackground();
      if (mixer->opening() == Opening::Open) {
        engine::Log::Info(fmt::format("[Audio] Sound device opened after the first frame, in {:.1f} ms on a thread of "
                                      "its own",
                                      mixer->openingMilliseconds()));
        mixer = nullptr;  // nothing more to do with it here
      } else if (mixer->opening() == Opening::Failed) {
        // Without a device nothing would ever finish the voices it keeps.
        engine.SetAudioOutput(nullptr);
        mixer = nullptr;
      }
    }
    if (engine.time().time + 1e-9 >= limit) break;
  }
  if (window && framesDrawn > 1) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - firstFrame).count();
    engine::Log::Info(fmt::format("[Window] {} frames drawn in {:.2f} s of real time ({:.1f} per second)",
                                  framesDrawn, seconds, (framesDrawn - 1) / std::max(seconds, 1e-9)));
  }
  if (recorder) recorder->Finish();
  if (verifier && !(engine.quitRequested() && engine.exitCode() != 0)) {
    if (auto missing = verifier->Finish()) {
      engine::Log::Error("[Replay] " + *missing);
      return 1;
    }
    engine::Log::Info(fmt::format("[Replay] Verified: all {} level ends match the recording", verifier->matched()));
  }
  if (report) report->Finish(engine);
  if (!options.screenshot.empty()) {
    // Draw the final state once more and read it before it is shown.
    if (!renderer) return 1;
    // A window's first frame is drawn without smoothing; a --draw-from past the end drew none yet.
    if (framesDrawn == 0) renderer->Draw(engine, window->width(), window->height());
    renderer->Draw(engine, window->width(), window->height());
    if (!renderer->SaveScreenshot(options.screenshot, window->width(), window->height())) return 1;
  }
  engine.preferences().Save();
  return engine.quitRequested() ? engine.exitCode() : 0;
}

}  // namespace newgame
