// Drawing a crowded level in a real (offscreen) window at 540 x 960: the whole windowed frame as the
// game runs it and where its time goes (simulation, drawing, showing), the drawing alone with the
// GPU's work waited for, the processor time all threads spend per frame (the software rasteriser's
// too, so the figure holds on a busy machine), draw calls, the heap allocations of a settled frame,
// and the start-up to the first drawn frame.
//
//   bench_draw_frame                     the benchmark; SDL's offscreen driver unless a display is set
//   bench_draw_frame --width W --height H
//   bench_draw_frame --startup-runs N    start-ups measured, each in a fresh process (default 7)
//   bench_draw_frame --sequential-startup   the same, each step waiting for the one before (for comparison)
//   bench_draw_frame --shots DIR         writes each level's last frame there (the run is deterministic, so
//                                        two builds' pictures can be compared pixel by pixel)
//   bench_draw_frame --trace             also prints the call stack of each allocation the measured drawing
//                                        makes; each passes through AllocationSeen, for a debugger's breakpoint
#include "engine/app/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/window/CanvasRenderer.h"
#include "engine/window/SceneRenderer.h"
#include "engine/window/Window.h"
#include "engine/window/WorldRenderer.h"

#include "bench/CountingAllocations.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int width = 540, height = 960;
int startupRuns = 7;
bool sequentialStartup = false;
bool trace = false;
fs::path shots;
constexpr int kSettleFrames = 120;
constexpr int kMeasuredFrames = 240;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

/// Processor time of every thread of the process, the driver's rasteriser threads included.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// Median and the fastest tenth of a set of samples.
struct Spread {
  double median = 0, fast = 0;
};
Spread SpreadOf(std::vector<double> samples) {
  if (samples.empty()) return {};
  std::sort(samples.begin(), samples.end());
  return {samples[samples.size() / 2], samples[samples.size() / 10]};
}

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

engine::EngineConfig ConfigFor(const fs::path& resources, const engine::Window& window) {
  engine::EngineConfig config;
  config.resourceRoot = resources;
  config.dataDir = resources / "data";
  config.seed = 1;
  config.headless = false;
  config.autoplay = true;
  config.screenWidth = window.width();
  config.screenHeight = window.height();
  return config;
}

struct Measured {
  // The whole frame as the game runs it (drawn and shown once, nothing waited for), per frame.
  Spread frame, simulation, drawing, present;
  double frameCpu = 0;  // processor time of all threads per whole frame (median)
  // The drawing alone, the GPU's work waited for.
  Spread drawWaited;
  double drawCpu = 0;  // processor time of all threads per drawing (median)
  double worldSeconds = 0;  // the world's part of the drawing alone (median)
  // Allocations per frame. The drawing as the game runs it (drawn and shown), ours and those made
  // inside the libraries we call (the GL driver), named; and the drawing alone split into its parts.
  double drawAllocations = 0, drawLibraryAllocations = 0;
  std::string drawLibraries;
  // The same for the first three frames drawn, in all (the driver builds its code then).
  long long firstAllocations = 0, firstLibraryAllocations = 0;
  std::string firstLibraries;
  double worldAllocations = 0, canvasAllocations = 0, aloneLibraryAllocations = 0;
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
      engine::Engine engine(ConfigFor(resources, *window), std::make_unique<engine::SimulatedClock>());
      enum class Phase { Settling, WholeFrames, DrawingAlone } phase = Phase::Settling;
      std::vector<double> frames, simulations, drawings, presents, frameCpu, waited, drawCpu, worlds;
      Clock::time_point frameStart;
      int settled = 0;
      long long firstOwn = 0, firstLibrary = 0, drawOwn = 0, drawLibrary = 0, world = 0, canvas = 0, aloneLibrary = 0;
      // Adds what a step allocated, ours and the libraries', while it runs watched.
      auto watched = [&](long long& own, long long& library, auto&& step, bool traced = true) {
        const long long ownBefore = OwnAllocations(), libraryBefore = LibraryAllocations();
        tracingAllocations = trace && traced;
        watchingAllocations = true;
        step();
        watchingAllocations = false;
        tracingAllocations = false;
        own += OwnAllocations() - ownBefore;
        library += LibraryAllocations() - libraryBefore;
      };
      // The stacks kept in a phase, then a fresh start for the next.
      auto endPhase = [&](const char* name) {
        if (trace) {
          std::printf("---- %s, %s:\n", level.c_str(), name);
          PrintAllocationTraces(stdout);
        }
        ResetWatchedAllocations();
      };
      engine.onDraw = [&](engine::Engine& e) {
        const int w = window->width(), h = window->height();
        if (phase == Phase::Settling) {
          // The first three frames make the driver build its code for each pass's state (the second
          // also makes the multisampled target): what they allocate shows the driver's at work.
          auto draw = [&] {
            renderer->Draw(e, w, h);
            window->Present();
          };
          if (++settled > 3) return draw();
          watched(firstOwn, firstLibrary, draw, false);
          if (settled == 3) {
            m.firstLibraries = LibraryAllocationSources();
            ResetWatchedAllocations();
          }
          return;
        }
        if (phase == Phase::WholeFrames) {
          const auto start = Clock::now();
          Clock::time_point drawn;
          watched(drawOwn, drawLibrary, [&] {
            renderer->Draw(e, w, h);
            drawn = Clock::now();
            window->Present();
          });
          simulations.push_back(std::chrono::duration<double>(start - frameStart).count());
          drawings.push_back(std::chrono::duration<double>(drawn - start).count());
          presents.push_back(Since(drawn));
          return;
        }
        // The same drawing as SceneRenderer::Draw, its parts counted apart.
        const double cpu = ProcessCpuSeconds();
        const auto start = Clock::now();
        watched(world, aloneLibrary, [&] {
          renderer->world().Draw(e, w, h);
          renderer->world().DrawOverlay(e, w, h);
        });
        watched(canvas, aloneLibrary, [&] {
          if (renderer->canvas()) renderer->canvas()->Draw(e.scene(), w, h);
          renderer->Finish();
        });
        waited.push_back(Since(start));
        drawCpu.push_back(ProcessCpuSeconds() - cpu);
        // The world once more on its own, for its time.
        const auto worldStart = Clock::now();
        renderer->world().Draw(e, w, h);
        renderer->world().DrawOverlay(e, w, h);
        renderer->Finish();
        worlds.push_back(Since(worldStart));
        renderer->Draw(e, w, h);
        // Settled before the next measured draw, so it is timed alone.
        renderer->Finish();
        window->Present();
      };
      if (renderer && engine.LoadScene("Scenes/Main")) {
        for (int i = 0; i < kSettleFrames; ++i) engine.Frame();
        // The samples' own lists must not count as the frame's allocations.
        for (auto* samples : {&frames, &simulations, &drawings, &presents, &frameCpu, &waited, &drawCpu, &worlds})
          samples->reserve(kMeasuredFrames);
        ResetWatchedAllocations();
        phase = Phase::WholeFrames;
        const long long before = allocations.load();
        for (int i = 0; i < kMeasuredFrames; ++i) {
          const double cpu = ProcessCpuSeconds();
          frameStart = Clock::now();
          engine.Frame();
          frames.push_back(Since(frameStart));
          frameCpu.push_back(ProcessCpuSeconds() - cpu);
        }
        m.frameAllocations = static_cast<double>(allocations.load() - before) / kMeasuredFrames;
        m.drawLibraries = LibraryAllocationSources();
        endPhase("drawn and shown in the game's loop");
        renderer->Finish();
        phase = Phase::DrawingAlone;
        for (int i = 0; i < kMeasuredFrames; ++i) engine.Frame();
        endPhase("drawing alone");
        m.frame = SpreadOf(frames);
        m.simulation = SpreadOf(simulations);
        m.drawing = SpreadOf(drawings);
        m.present = SpreadOf(presents);
        m.frameCpu = SpreadOf(frameCpu).median;
        m.drawWaited = SpreadOf(waited);
        m.drawCpu = SpreadOf(drawCpu).median;
        m.worldSeconds = SpreadOf(worlds).median;
        m.firstAllocations = firstOwn;
        m.firstLibraryAllocations = firstLibrary;
        m.drawAllocations = static_cast<double>(drawOwn) / kMeasuredFrames;
        m.drawLibraryAllocations = static_cast<double>(drawLibrary) / kMeasuredFrames;
        m.worldAllocations = static_cast<double>(world) / kMeasuredFrames;
        m.canvasAllocations = static_cast<double>(canvas) / kMeasuredFrames;
        m.aloneLibraryAllocations = static_cast<double>(aloneLibrary) / kMeasuredFrames;
        m.drawCalls = renderer->world().drawCalls();
        m.instances = renderer->world().instances();
        ok = true;
        if (!shots.empty()) {
          fs::create_directories(shots);
          renderer->Draw(engine, window->width(), window->height());
          const std::string name = fs::path(level).filename().string() + "-" + std::to_string(samples) + "x.png";
          ok = renderer->SaveScreenshot(shots / name, window->width(), window->height());
        }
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
    state.SetIterationTime(m.frame.median);
  }
  results.push_back({crowd, samples, m});
  state.SetLabel(LevelFor(crowd) + " " + std::to_string(width) + "x" + std::to_string(height) + " " +
                 std::to_string(samples) + "x samples");
  state.counters["frame_us"] = m.frame.median * 1e6;
  state.counters["fps"] = m.frame.median > 0 ? 1 / m.frame.median : 0;
  state.counters["frame_cpu_us"] = m.frameCpu * 1e6;
  state.counters["draw_us"] = m.drawWaited.median * 1e6;
  state.counters["world_us"] = m.worldSeconds * 1e6;
  state.counters["draw_calls"] = m.drawCalls;
  state.counters["instances"] = m.instances;
  state.counters["draw_allocs/frame"] = m.drawAllocations;
  state.counters["driver_allocs/frame"] = m.drawLibraryAllocations;
  state.counters["world_allocs/frame"] = m.worldAllocations;
}
BENCHMARK(DrawFrame)->Args({1, 4})->Args({1, 1})->Args({4, 4})->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- start-up to the first drawn frame ------------------------------------------------------------

/// Milliseconds from the start to each step of the first frame, in the order the game takes them,
/// in real time and in the processor time of all threads (which other work on the machine does not inflate).
struct Startup {
  // `scene` is when the loading thread had loaded the scene, `started` when it had also run the
  // scene's Starts (which make the first level), `ready` when both it and the window were done.
  double window = 0, renderer = 0, scene = 0, started = 0, ready = 0, logic = 0, drawn = 0;
  double cpuWindow = 0, cpuRenderer = 0, cpuScene = 0, cpuLogic = 0, cpuDrawn = 0;
};

/// One start-up in this (fresh) process, as the game makes it: the main scene loads and starts on a
/// thread while the window, its context and the renderer are made (or after them, with
/// --sequential-startup); then one frame is drawn, shown and finished.
bool MeasureStartup(Startup& s) {
  // The shipped resources, with a fresh data folder so the first level is the one a new player sees.
  const fs::path resources = NEWGAME_RESOURCE_DIR;
  const fs::path data = fs::temp_directory_path() / ("newgame-startup-" + std::to_string(getpid()));
  fs::remove_all(data);
  const auto start = Clock::now();
  const double cpuStart = ProcessCpuSeconds();
  auto mark = [&](double& wall, double& cpu) {
    wall = Since(start) * 1e3;
    cpu = (ProcessCpuSeconds() - cpuStart) * 1e3;
  };
  bool ok = false;
  {
    engine::EngineConfig config;
    config.resourceRoot = resources;
    config.dataDir = data;
    config.seed = 1;
    config.autoplay = true;
    config.screenWidth = width;
    config.screenHeight = height;
    engine::Engine engine(config, std::make_unique<engine::SimulatedClock>());
    bool loaded = false;
    double sceneCpu = 0;
    auto load = [&] {
      loaded = engine.LoadScene("Scenes/Main");
      mark(s.scene, sceneCpu);
      if (loaded) engine.StartLoadedObjects();
      mark(s.started, sceneCpu);
    };
    std::thread loading;
    if (!sequentialStartup) loading = std::thread(load);
    auto window = engine::Window::Open("NewGame start-up", width, height);
    mark(s.window, s.cpuWindow);
    std::unique_ptr<engine::SceneRenderer> renderer;
    if (window) renderer = engine::SceneRenderer::Create(resources);
    mark(s.renderer, s.cpuRenderer);
    if (loading.joinable()) loading.join();
    else load();
    mark(s.ready, s.cpuScene);
    if (renderer && loaded) {
      engine.screen().width = window->width();
      engine.screen().height = window->height();
      engine.onDraw = [&](engine::Engine& e) {
        mark(s.logic, s.cpuLogic);
        renderer->Draw(e, window->width(), window->height());
        window->Present();
        renderer->Finish();
        mark(s.drawn, s.cpuDrawn);
      };
      engine.Frame();
      ok = s.drawn > 0;
    }
  }
  fs::remove_all(data);
  return ok;
}

/// Runs this program once per start-up, so every one pays the driver's loading as the game does.
void ReportStartups(const char* self) {
  std::vector<Startup> runs;
  for (int i = 0; i < startupRuns; ++i) {
    const std::string command = std::string("'") + self + "' --startup-once --width " + std::to_string(width) +
                                " --height " + std::to_string(height) +
                                (sequentialStartup ? " --sequential-startup" : "") + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) continue;
    Startup s;
    char line[256];
    bool read = false;
    while (std::fgets(line, sizeof line, pipe))
      if (std::sscanf(line, "startup %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &s.window, &s.renderer,
                      &s.scene, &s.started, &s.ready, &s.logic, &s.drawn, &s.cpuWindow, &s.cpuRenderer, &s.cpuScene,
                      &s.cpuLogic, &s.cpuDrawn) == 12)
        read = true;
    if (pclose(pipe) == 0 && read) runs.push_back(s);
  }
  if (runs.empty()) {
    std::printf("startup: no start-up could be measured\n");
    return;
  }
  auto column = [&](double Startup::*field) {
    std::vector<double> v;
    for (const Startup& s : runs) v.push_back(s.*field);
    std::sort(v.begin(), v.end());
    return v;
  };
  const auto drawn = column(&Startup::drawn), cpu = column(&Startup::cpuDrawn);
  // The steps of the median start-up (by real time), each as the time it took.
  const Startup* median = &runs[0];
  for (const Startup& r : runs)
    if (r.drawn == drawn[drawn.size() / 2]) median = &r;
  const Startup& m = *median;
  std::printf("startup at %dx%d%s, %zu runs: first frame drawn and shown %.1f ms after start (median; fastest %.1f, "
              "slowest %.1f), %.1f ms of processor time (median; least %.1f)\n",
              width, height, sequentialStartup ? " (each step after the one before)" : "", runs.size(),
              drawn[drawn.size() / 2], drawn.front(), drawn.back(), cpu[cpu.size() / 2],
              cpu.front());
  std::printf("     the median run, ms from the start (processor ms of all threads by then): window and context "
              "%.1f (%.1f), renderer %.1f (%.1f), main scene loaded (on its thread) %.1f and started %.1f, both ready "
              "%.1f (%.1f), first logic done %.1f (%.1f), first frame drawn %.1f (%.1f)\n",
              m.window, m.cpuWindow, m.renderer, m.cpuRenderer, m.scene, m.started, m.ready, m.cpuScene, m.logic,
              m.cpuLogic, m.drawn, m.cpuDrawn);
}

}  // namespace

int main(int argc, char** argv) {
  bool startupOnce = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--startup-once") == 0) startupOnce = true;
    if (std::strcmp(argv[i], "--sequential-startup") == 0) sequentialStartup = true;
    if (std::strcmp(argv[i], "--trace") == 0) trace = true;
    if (i + 1 >= argc) continue;
    if (std::strcmp(argv[i], "--width") == 0) width = std::max(64, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--height") == 0) height = std::max(64, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--shots") == 0) shots = argv[i + 1];
    if (std::strcmp(argv[i], "--startup-runs") == 0) startupRuns = std::max(0, std::atoi(argv[i + 1]));
  }
  // Draws without a display unless one is given; the benchmark never needs sound.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (startupOnce) {
    Startup s;
    if (!MeasureStartup(s)) return 1;
    std::printf("startup %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", s.window, s.renderer,
                s.scene, s.started, s.ready, s.logic, s.drawn, s.cpuWindow, s.cpuRenderer, s.cpuScene, s.cpuLogic,
                s.cpuDrawn);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Run& run : results) {
    const Measured& m = run.m;
    if (m.frame.median <= 0) continue;
    std::printf("draw %s at %dx%d, %dx samples: whole frame %.2f ms (median, %.0f frames per second; fastest tenth "
                "%.2f ms, %.0f per second) = simulation %.2f + drawing %.2f + showing %.2f ms; %.2f ms of processor "
                "time per frame over all threads\n",
                LevelFor(run.crowd).c_str(), width, height, run.samples, m.frame.median * 1e3, 1 / m.frame.median,
                m.frame.fast * 1e3, 1 / m.frame.fast, m.simulation.median * 1e3, m.drawing.median * 1e3,
                m.present.median * 1e3, m.frameCpu * 1e3);
    std::printf("     drawing alone, waited for: %.2f ms (median; %.2f ms the fastest tenth; %.2f ms of processor "
                "time; the world alone %.2f ms), %d draw calls for %d instances\n",
                m.drawWaited.median * 1e3, m.drawWaited.fast * 1e3, m.drawCpu * 1e3, m.worldSeconds * 1e3, m.drawCalls,
                m.instances);
    std::printf("     allocations per settled frame: drawing and showing %.2f ours, %.2f inside the libraries we call "
                "(%s); drawing alone %.2f the world's, %.2f the interface's, %.2f inside the libraries; %.2f the "
                "whole frame\n",
                m.drawAllocations, m.drawLibraryAllocations, m.drawLibraries.c_str(),
                m.worldAllocations, m.canvasAllocations, m.aloneLibraryAllocations, m.frameAllocations);
    std::printf("     allocations of the first three frames drawn and shown, in all: %lld ours, %lld inside the libraries "
                "(%s)\n",
                m.firstAllocations, m.firstLibraryAllocations, m.firstLibraries.c_str());
  }
  if (startupRuns > 0) ReportStartups(argv[0]);
  return 0;
}
