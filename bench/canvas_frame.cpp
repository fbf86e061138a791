// The interface over a level in a real (offscreen) window at 540 x 960, in each state a player sees:
// the first level with the hand and its hint, the HUD while the bot plays, a finger held down and
// circling as a player steers and swings, the level-complete overlay (coins counting up, confetti) and the
// level-failed overlay. For each, per settled frame: the heap
// allocations of the canvas drawing, of the world's drawing under it (ours and the GL driver's apart)
// and of the whole frame, and the canvas drawing's cost with the GPU work waited for.
//
//   bench_canvas_frame                the benchmark; SDL's offscreen driver is used unless a display is set
//   bench_canvas_frame --shots DIR    also writes each state's last measured frame to DIR/<state>.png
//                                     (the simulation is deterministic, so two builds can be compared)
//   bench_canvas_frame --trace        also prints the call stack of each allocation the measured drawing makes
#include "engine/app/Engine.h"
#include "engine/app/Input.h"
#include "engine/scene/Scene.h"
#include "engine/window/CanvasRenderer.h"
#include "engine/window/SceneRenderer.h"
#include "engine/window/Window.h"
#include "engine/window/WorldRenderer.h"
#include "game/loop/GameManager.h"
#include "game/loop/Level.h"

#include "bench/CountingAllocations.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 540, kHeight = 960;
bool trace = false;

fs::path ResourcesWithFirstLevel() {
  fs::path root = fs::temp_directory_path() / ("newgame-canvas-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::copy(NEWGAME_RESOURCE_DIR, root, fs::copy_options::recursive);
  std::ofstream(root / "LevelTables" / "LevelTable.json")
      << R"({"type": "LevelTable", "levelMetaDataList": [{"loadPath": "Levels/Combat1", )"
      << R"("guid": "5eed0000000000000000000000000003"}]})";
  return root;
}

/// One state on screen: how it is reached from a fresh first level, then how long it settles and is measured.
struct Case {
  const char* name;
  bool bot;
  int framesBefore;  // frames played before `enter`
  std::function<void(NewGame::GameManager&)> enter;
  int settleFrames;  // after `enter`, before measuring
  int measuredFrames;
  std::function<void(engine::Input&, int frame)> feed;  // input given before each frame, if any
};

struct Result {
  const char* name = "";
  double canvasAllocations = 0, frameAllocations = 0;
  double worldAllocations = 0, worldLibraryAllocations = 0;  // the world's drawing: ours, and the driver's
  double canvasSeconds = 0, fastCanvasSeconds = 0;  // median, and the fastest tenth
  double canvasCpuSeconds = 0;  // median, this thread's CPU time: what the renderer itself costs, load or not
};

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Force(NewGame::GameManager& game, NewGame::Level::State state) {
  if (NewGame::Level* level = game.CurrentLevel()) level->SetCurrentState(state);
}

/// A finger that goes down low on the screen and circles there, a turn a second.
void CirclingFinger(engine::Input& input, int frame) {
  const float angle = static_cast<float>(frame) * 6.2831853f / 60;
  const engine::Vector2 at{kWidth * 0.5f + 90 * std::cos(angle), kHeight * 0.25f + 90 * std::sin(angle)};
  input.PushPointer({0, frame == 0 ? engine::PointerEvent::Phase::Down : engine::PointerEvent::Phase::Move, at});
}

bool Run(const Case& c, const fs::path& shots, Result& result) {
  const fs::path resources = ResourcesWithFirstLevel();
  bool ok = false;
  {
    auto window = engine::Window::Open("NewGame canvas benchmark", kWidth, kHeight);
    auto renderer = window ? engine::SceneRenderer::Create(resources) : nullptr;
    // A canvas renderer of our own, so its part of the frame is measured alone.
    auto canvas = renderer ? engine::CanvasRenderer::Create(resources) : nullptr;
    if (canvas) {
      engine::EngineConfig config;
      config.resourceRoot = resources;
      config.dataDir = resources / "data";
      config.seed = 1;
      config.headless = false;
      config.autoplay = c.bot;
      config.screenWidth = window->width();
      config.screenHeight = window->height();
      engine::Engine engine(config, std::make_unique<engine::SimulatedClock>());
      std::vector<double> canvasTimes, canvasCpuTimes;
      canvasTimes.reserve(static_cast<size_t>(c.measuredFrames));
      canvasCpuTimes.reserve(static_cast<size_t>(c.measuredFrames));
      long long canvasAllocations = 0, worldOwn = 0, worldLibrary = 0;
      bool measuring = false;
      const int w = window->width(), h = window->height();
      engine.onDraw = [&](engine::Engine& e) {
        // In the game's order: the world and its screen-space particles, then the interface.
        const long long ownBefore = OwnAllocations(), libraryBefore = LibraryAllocations();
        watchingAllocations = measuring;
        tracingAllocations = measuring && trace;
        renderer->world().Draw(e, w, h);
        renderer->world().DrawOverlay(e, w, h);
        renderer->Finish();
        watchingAllocations = tracingAllocations = false;
        worldOwn += OwnAllocations() - ownBefore;
        worldLibrary += LibraryAllocations() - libraryBefore;
        const long long before = allocations.load();
        const auto start = Clock::now();
        const double cpuStart = ThreadSeconds();
        canvas->Draw(e.scene(), w, h);
        const double cpu = ThreadSeconds() - cpuStart;
        renderer->Finish();
        if (measuring) {
          canvasTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
          canvasCpuTimes.push_back(cpu);
          canvasAllocations += allocations.load() - before;
        }
      };
      if (engine.LoadScene("Scenes/Main")) {
        int frames = 0;
        auto frame = [&] {
          if (c.feed) c.feed(engine.input(), frames);
          ++frames;
          engine.Frame();
          window->Present();
        };
        for (int i = 0; i < c.framesBefore; ++i) frame();
        if (c.enter)
          if (auto* game = engine.scene().FindFirst<NewGame::GameManager>()) c.enter(*game);
        for (int i = 0; i < c.settleFrames; ++i) frame();
        measuring = true;
        const long long before = allocations.load();
        for (int i = 0; i < c.measuredFrames; ++i) frame();
        result.frameAllocations = static_cast<double>(allocations.load() - before) / c.measuredFrames;
        measuring = false;
        result.canvasAllocations = static_cast<double>(canvasAllocations) / c.measuredFrames;
        result.worldAllocations = static_cast<double>(worldOwn) / c.measuredFrames;
        result.worldLibraryAllocations = static_cast<double>(worldLibrary) / c.measuredFrames;
        if (trace) {
          std::printf("---- %s, the world's drawing:\n", c.name);
          PrintAllocationTraces(stdout);
        }
        ResetWatchedAllocations();
        std::sort(canvasTimes.begin(), canvasTimes.end());
        result.canvasSeconds = canvasTimes[canvasTimes.size() / 2];
        result.fastCanvasSeconds = canvasTimes[canvasTimes.size() / 10];
        std::sort(canvasCpuTimes.begin(), canvasCpuTimes.end());
        result.canvasCpuSeconds = canvasCpuTimes[canvasCpuTimes.size() / 2];
        ok = true;
        if (!shots.empty()) {
          fs::create_directories(shots);
          renderer->Draw(engine, w, h);
          ok = renderer->SaveScreenshot(shots / (std::string(c.name) + ".png"), w, h);
        }
      }
    }
  }
  fs::remove_all(resources);
  return ok;
}

using State = NewGame::Level::State;
fs::path shots;

// At 60 frames a second. The complete overlay shows a second after the level ends and stays two; its
// coins are all launched within a second, so the measured frames are its count-up, flight and confetti.
const Case kCases[] = {
    {"hand", false, 0, nullptr, 90, 240, nullptr},
    {"hud", true, 0, nullptr, 240, 240, nullptr},
    {"drag", false, 0, nullptr, 240, 240, CirclingFinger},
    {"complete", true, 240, [](NewGame::GameManager& g) { Force(g, State::Completed); }, 125, 50, nullptr},
    {"failed", true, 240, [](NewGame::GameManager& g) { Force(g, State::Failed); }, 30, 80, nullptr},
};
std::vector<Result> results;

void CanvasFrame(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  Result r;
  r.name = c.name;
  for (auto _ : state) {
    if (!Run(c, shots, r)) {
      state.SkipWithError("no window, no scene or no screenshot");
      return;
    }
    state.SetIterationTime(r.canvasSeconds);
  }
  results.push_back(r);
  state.SetLabel(c.name);
  state.counters["canvas_us"] = r.canvasSeconds * 1e6;
  state.counters["canvas_cpu_us"] = r.canvasCpuSeconds * 1e6;
  state.counters["canvas_allocs/frame"] = r.canvasAllocations;
  state.counters["frame_allocs/frame"] = r.frameAllocations;
}
BENCHMARK(CanvasFrame)->DenseRange(0, std::size(kCases) - 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--trace") == 0) trace = true;
    if (i + 1 < argc && std::strcmp(argv[i], "--shots") == 0) shots = argv[i + 1];
  }
  // Draws without a display unless one is given; the benchmark never needs sound.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Result& r : results)
    std::printf("canvas %-8s at %dx%d: allocations per settled frame: %.2f canvas drawing, %.2f the world's drawing "
                "(%.2f more inside the GL driver), %.2f whole frame; canvas drawing %.3f ms (median; %.3f ms the "
                "fastest tenth; %.3f ms of this thread's CPU)\n",
                r.name, kWidth, kHeight, r.canvasAllocations, r.worldAllocations, r.worldLibraryAllocations,
                r.frameAllocations, r.canvasSeconds * 1e3,
                r.fastCanvasSeconds * 1e3, r.canvasCpuSeconds * 1e3);
  return 0;
}
