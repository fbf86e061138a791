// Drawing a crowded level in a real (offscreen) window at 540 x 960: the drawing's cost per frame
// with the GPU work waited for, the whole windowed frame and the frame rate it allows, draw calls,
// and the heap allocations the drawing of a settled frame makes.
//
//   bench_draw_frame              the benchmark; SDL's offscreen driver is used unless a display is set
//   bench_draw_frame --width W --height H
#include "engine/app/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/window/SceneRenderer.h"
#include "engine/window/Window.h"
#include "engine/window/WorldRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
std::atomic<long long> allocations{0};
}  // namespace

// Our own allocations: the driver's internal ones (software rasteriser threads) are not ours to count.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int width = 540, height = 960;
constexpr int kSettleFrames = 120;
constexpr int kMeasuredFrames = 240;

fs::path ResourcesWithLevel(const std::string& level) {
  fs::path root = fs::temp_directory_path() / ("newgame-draw-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::copy(NEWGAME_RESOURCE_DIR, root, fs::copy_options::recursive);
  std::ofstream(root / "LevelTables" / "LevelTable.json")
      << R"({"type": "LevelTable", "levelMetaDataList": [{"loadPath": ")" << level
      << R"(", "guid": "5eed0000000000000000000000000002"}]})";
  return root;
}

std::string LevelFor(int crowd) {
  std::string level = "Levels/Crowd" + std::to_string(crowd) + "x";
  return fs::exists(fs::path(NEWGAME_RESOURCE_DIR) / (level + ".json")) ? level : "Levels/Combat3";
}

struct Measured {
  double drawSeconds = 0;   // per frame, drawing with the GPU's work finished (median)
  double fastDrawSeconds = 0;  // the tenth fastest share of frames: what the drawing costs when the machine is free
  double frameSeconds = 0;  // per frame, the whole windowed frame (median)
  double worldSeconds = 0;  // per frame, the world's part of the drawing alone (median)
  double drawAllocations = 0;
  double worldAllocations = 0;  // the world's part of the drawing alone
  double frameAllocations = 0;
  int drawCalls = 0;
  int instances = 0;
};

bool RunLevel(const std::string& level, int samples, Measured& m) {
  fs::path resources = ResourcesWithLevel(level);
  bool ok = false;
  {
    auto window = engine::Window::Open("NewGame draw benchmark", width, height);
    if (window) {
      auto renderer = engine::SceneRenderer::Create(resources);
      if (renderer) renderer->world().SetSamples(samples);
      engine::EngineConfig config;
      config.resourceRoot = resources;
      config.dataDir = resources / "data";
      config.seed = 1;
      config.headless = false;
      config.autoplay = true;
      config.screenWidth = window->width();
      config.screenHeight = window->height();
      engine::Engine engine(config, std::make_unique<engine::SimulatedClock>());
      std::vector<double> drawTimes, frameTimes, worldTimes;
      drawTimes.reserve(kMeasuredFrames);
      frameTimes.reserve(kMeasuredFrames);
      long long drawAllocations = 0, worldAllocations = 0;
      bool measuring = false;
      engine.onDraw = [&](engine::Engine& e) {
        const long long before = allocations.load();
        const auto start = Clock::now();
        renderer->Draw(e, window->width(), window->height());
        renderer->Finish();
        if (measuring) {
          drawTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
          drawAllocations += allocations.load() - before;
          // The world once more on its own, counted apart from the interface drawn over it.
          const long long worldBefore = allocations.load();
          const auto worldStart = Clock::now();
          renderer->world().Draw(e, window->width(), window->height());
          renderer->world().DrawOverlay(e, window->width(), window->height());
          worldAllocations += allocations.load() - worldBefore;
          renderer->Finish();
          worldTimes.push_back(std::chrono::duration<double>(Clock::now() - worldStart).count());
          renderer->Draw(e, window->width(), window->height());
          // Settled before the next measured draw, so it is timed alone.
          renderer->Finish();
        }
        window->Present();
      };
      if (renderer && engine.LoadScene("Scenes/Main")) {
        for (int i = 0; i < kSettleFrames; ++i) engine.Frame();
        // Whole frames first, drawn once each as the game does.
        long long before = allocations.load();
        for (int i = 0; i < kMeasuredFrames; ++i) {
          const auto start = Clock::now();
          engine.Frame();
          frameTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        m.frameAllocations = static_cast<double>(allocations.load() - before) / kMeasuredFrames;
        measuring = true;
        for (int i = 0; i < kMeasuredFrames; ++i) engine.Frame();
        std::sort(drawTimes.begin(), drawTimes.end());
        std::sort(frameTimes.begin(), frameTimes.end());
        std::sort(worldTimes.begin(), worldTimes.end());
        m.worldSeconds = worldTimes[worldTimes.size() / 2];
        m.frameSeconds = frameTimes[frameTimes.size() / 2];
        m.drawSeconds = drawTimes[drawTimes.size() / 2];
        m.fastDrawSeconds = drawTimes[drawTimes.size() / 10];
        m.drawAllocations = static_cast<double>(drawAllocations) / kMeasuredFrames;
        m.worldAllocations = static_cast<double>(worldAllocations) / kMeasuredFrames;
        m.drawCalls = renderer->world().drawCalls();
        m.instances = renderer->world().instances();
        ok = true;
      }
    }
  }
  fs::remove_all(resources);
  return ok;
}

struct Run {
  int crowd = 0, samples = 0;
  Measured m;
};
std::vector<Run> results;

void DrawFrame(benchmark::State& state) {
  const int crowd = static_cast<int>(state.range(0));
  const int samples = static_cast<int>(state.range(1));
  Measured m;
  for (auto _ : state) {
    if (!RunLevel(LevelFor(crowd), samples, m)) {
      state.SkipWithError("no window or no scene");
      return;
    }
    state.SetIterationTime(m.drawSeconds);
  }
  results.push_back({crowd, samples, m});
  state.SetLabel(LevelFor(crowd) + " " + std::to_string(width) + "x" + std::to_string(height) + " " +
                 std::to_string(samples) + "x samples");
  state.counters["draw_us"] = m.drawSeconds * 1e6;
  state.counters["frame_us"] = m.frameSeconds * 1e6;
  state.counters["world_us"] = m.worldSeconds * 1e6;
  state.counters["fps"] = m.frameSeconds > 0 ? 1 / m.frameSeconds : 0;
  state.counters["draw_calls"] = m.drawCalls;
  state.counters["instances"] = m.instances;
  state.counters["draw_allocs/frame"] = m.drawAllocations;
  state.counters["world_allocs/frame"] = m.worldAllocations;
}
BENCHMARK(DrawFrame)->Args({1, 4})->Args({1, 1})->Args({4, 4})->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--width") == 0) width = std::max(64, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--height") == 0) height = std::max(64, std::atoi(argv[i + 1]));
  }
  // Draws without a display unless one is given; the benchmark never needs sound.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Run& run : results) {
    const Measured& m = run.m;
    if (m.frameSeconds <= 0) continue;
    std::printf("draw %s at %dx%d, %dx samples: drawing %.2f ms per frame (median; %.2f ms the fastest tenth; the "
                "world alone %.2f ms), whole frame %.2f ms (%.0f frames per second), %d draw calls for %d instances; "
                "allocations per frame: %.2f drawing (%.2f of them the world's), %.2f the whole frame\n",
                LevelFor(run.crowd).c_str(), width, height, run.samples, m.drawSeconds * 1e3, m.fastDrawSeconds * 1e3,
                m.worldSeconds * 1e3, m.frameSeconds * 1e3, 1 / m.frameSeconds, m.drawCalls, m.instances,
                m.drawAllocations, m.worldAllocations, m.frameAllocations);
  }
  return 0;
}
