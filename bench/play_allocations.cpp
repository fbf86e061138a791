// The bot plays the first levels of the shipped set as a player's game runs them (the sound mixer on a
// silent device, so sounds are started and converted as they are heard), and every frame's heap
// allocations are counted. A level load may allocate; the frames of play between loads should not.
//
//   bench_play_allocations                   the first five levels, headless
//   bench_play_allocations --levels N        the first N levels
//   bench_play_allocations --level PATH      that level alone, played over and over (e.g. Levels/Crowd1x)
//   bench_play_allocations --windowed        each frame also drawn and shown in an offscreen 540 x 960 window
//   bench_play_allocations --no-sound        no mixer, as a headless game runs
//   bench_play_allocations --trace           also prints the call stack of each allocation in play (the first
//                                            64 of each level), each passing through AllocationSeen
//
// A frame counts as a load from the frame the level changes until the new level has run its first
// frame (its Starts); the level's end (from completion or failure to the next load) is counted apart
// from the fight. Every thread's allocations count, the mixer's conversions of a level's sounds and
// the GL driver's code building in a window's first frames included (the driver's shown apart).
#include "engine/app/Engine.h"
#include "engine/audio/AudioOutput.h"
#include "engine/scene/Scene.h"
#include "engine/window/SceneRenderer.h"
#include "engine/window/Window.h"
#include "game/effects/EffectControl.h"
#include "game/loop/GameManager.h"
#include "game/loop/Level.h"

#include "bench/CountingAllocations.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int levels = 5;
std::string onlyLevel;
bool windowed = false;
bool sound = true;
bool trace = false;
constexpr int kMaxFrames = 60 * 60 * 30;  // half an hour of play at most

/// What one level cost, by part. `fight` is from the level's first frame to its completion or failure.
struct LevelCount {
  std::string name;
  long long loadFrames = 0, loadAllocations = 0;
  long long fightFrames = 0, fightAllocations = 0, fightFramesAllocating = 0;
  long long endFrames = 0, endAllocations = 0;
  double slowestFightFrame = 0;  // seconds
  long long slowestFightFrameAt = 0;
  long long fightLibraryAllocations = 0, endLibraryAllocations = 0;  // of those, inside the libraries (the GL driver)
};

fs::path Resources() {
  fs::path root = fs::temp_directory_path() / ("newgame-play-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::copy(NEWGAME_RESOURCE_DIR, root, fs::copy_options::recursive);
  if (!onlyLevel.empty())
    std::ofstream(root / "LevelTables" / "LevelTable.json")
        << R"({"type": "LevelTable", "levelMetaDataList": [{"loadPath": ")" << onlyLevel
        << R"(", "guid": "5eed0000000000000000000000000003"}]})";
  return root;
}

std::vector<LevelCount> results;
std::string pools;  // each effect pool's size at the end, and the most in use at once

bool Play(std::vector<LevelCount>& counts) {
  const fs::path resources = Resources();
  bool ok = false;
  {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::SceneRenderer> renderer;
    if (windowed) {
      window = engine::Window::Open("NewGame play allocations", 540, 960);
      if (!window) return false;
      renderer = engine::SceneRenderer::Create(resources);
      if (!renderer) return false;
    }
    engine::EngineConfig config;
    config.resourceRoot = resources;
    config.dataDir = resources / "data";
    config.seed = 1;
    config.autoplay = true;
    config.headless = !windowed;
    if (window) {
      config.screenWidth = window->width();
      config.screenHeight = window->height();
    }
    engine::Engine engine(config, std::make_unique<engine::SimulatedClock>());
    if (sound) {
      auto output = engine::AudioOutput::Create();
      output->OpenDevice();
      engine.SetAudioOutput(std::move(output));
    }
    if (window) {
      engine.onPoll = [&](engine::Engine& e) { window->Poll(e); };
      engine.onDraw = [&](engine::Engine& e) {
        renderer->Draw(e, window->width(), window->height());
        window->Present();
      };
    }
    if (engine.LoadScene("Scenes/Main")) {
      auto* manager = engine.scene().FindFirst<NewGame::GameManager>();
      const NewGame::Level* level = nullptr;
      counts.reserve(static_cast<size_t>(levels) + 1);
      bool loading = false;
      bool ended = false;
      for (int frame = 0; frame < kMaxFrames && manager; ++frame) {
        // Whose an allocation is, is read only in play: a load makes thousands.
        const bool playing = !loading && !counts.empty();
        watchingAllocations = playing;
        tracingAllocations = trace && playing && !ended;
        const long long before = allocations.load(), libraryBefore = LibraryAllocations();
        const auto start = Clock::now();
        engine.Frame();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const long long made = allocations.load() - before, library = LibraryAllocations() - libraryBefore;
        watchingAllocations = false;
        tracingAllocations = false;
        const NewGame::Level* now = manager->CurrentLevel();
        if (now != level && now) {
          if (static_cast<int>(counts.size()) == levels) break;
          level = now;
          counts.emplace_back();
          counts.back().name = now->object().name();
          loading = true;
          ended = false;
        }
        if (counts.empty()) continue;  // the main scene's own start
        LevelCount& c = counts.back();
        if (loading) {
          ++c.loadFrames;
          c.loadAllocations += made;
          // The frame that instantiated the level is done; the next runs the new objects' Starts.
          loading = c.loadFrames < 2;
          if (!loading) ResetWatchedAllocations();
          continue;
        }
        if (ended) {
          ++c.endFrames;
          c.endAllocations += made;
          c.endLibraryAllocations += library;
          continue;
        }
        ++c.fightFrames;
        c.fightAllocations += made;
        c.fightLibraryAllocations += library;
        if (made > 0) ++c.fightFramesAllocating;
        if (seconds > c.slowestFightFrame) {
          c.slowestFightFrame = seconds;
          c.slowestFightFrameAt = c.fightFrames;
        }
        ended = level->CurrentState() != NewGame::Level::State::Playing;
        if (ended && trace) {
          std::printf("---- %s, the fight:\n", c.name.c_str());
          PrintAllocationTraces(stdout);
        }
      }
      ok = static_cast<int>(counts.size()) == levels;
      if (auto* effects = engine.scene().FindFirst<NewGame::EffectControl>()) {
        for (const auto& prefab : effects->prefabs) {
          if (!prefab || !prefab->root()) continue;
          const std::string& effect = prefab->root()->name();
          pools += (pools.empty() ? "" : ", ") + effect + " " + std::to_string(effects->PoolSize(effect)) + " (" +
                   std::to_string(effects->PeakInUse(effect)) + ")";
        }
      }
    }
  }
  fs::remove_all(resources);
  return ok;
}

void PlayLevels(benchmark::State& state) {
  for (auto _ : state) {
    results.clear();
    if (!Play(results)) {
      state.SkipWithError("the levels could not be played (no scene, window or level end)");
      return;
    }
  }
  long long frames = 0, made = 0;
  for (const LevelCount& c : results) {
    frames += c.fightFrames + c.endFrames;
    made += c.fightAllocations + c.endAllocations;
  }
  state.counters["play_frames"] = static_cast<double>(frames);
  state.counters["play_allocs/frame"] = frames ? static_cast<double>(made) / static_cast<double>(frames) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--windowed") == 0) windowed = true;
    if (std::strcmp(argv[i], "--no-sound") == 0) sound = false;
    if (std::strcmp(argv[i], "--trace") == 0) trace = true;
    if (i + 1 >= argc) continue;
    if (std::strcmp(argv[i], "--levels") == 0) levels = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--level") == 0) onlyLevel = argv[i + 1];
  }
  // Never a real display or speaker: the offscreen driver draws, the dummy driver pulls the mix.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string name = std::string("PlayLevels/") + (windowed ? "windowed" : "headless") + (sound ? "" : "/silent");
  benchmark::RegisterBenchmark(name.c_str(), PlayLevels)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (results.empty()) return 0;
  std::printf("play allocations, the bot with seed 1, %s%s:\n", windowed ? "drawn in a 540 x 960 window" : "headless",
              sound ? ", sound mixed on a silent device" : ", no sound");
  long long fightFrames = 0, fightMade = 0, endFrames = 0, endMade = 0, loadMade = 0, library = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    const LevelCount& c = results[i];
    std::printf("  level %zu %s: load %lld allocations in %lld frames; fight %lld frames, %lld allocations (%.3f a "
                "frame, %lld frames allocating; %lld inside libraries), slowest frame %.2f ms (its frame %lld); end "
                "%lld frames, %lld allocations (%lld inside libraries)\n",
                i + 1, c.name.c_str(), c.loadAllocations, c.loadFrames, c.fightFrames, c.fightAllocations,
                c.fightFrames ? static_cast<double>(c.fightAllocations) / static_cast<double>(c.fightFrames) : 0,
                c.fightFramesAllocating, c.fightLibraryAllocations, c.slowestFightFrame * 1e3, c.slowestFightFrameAt,
                c.endFrames, c.endAllocations, c.endLibraryAllocations);
    fightFrames += c.fightFrames;
    fightMade += c.fightAllocations;
    endFrames += c.endFrames;
    endMade += c.endAllocations;
    loadMade += c.loadAllocations;
    library += c.fightLibraryAllocations + c.endLibraryAllocations;
  }
  std::printf("  effect pools at the end, copies (most in use at once): %s\n", pools.empty() ? "none" : pools.c_str());
  auto per = [](long long n, long long frames) { return frames ? static_cast<double>(n) / static_cast<double>(frames) : 0; };
  std::printf("  all %zu levels: fight %.4f allocations a frame (%lld in %lld frames), end %.4f (%lld in %lld), play "
              "between loads %.4f, ours alone %.4f; loads %lld in all\n",
              results.size(), per(fightMade, fightFrames), fightMade, fightFrames, per(endMade, endFrames), endMade,
              endFrames, per(fightMade + endMade, fightFrames + endFrames),
              per(fightMade + endMade - library, fightFrames + endFrames), loadMade);
  return 0;
}
