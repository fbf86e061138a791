// The wait between two levels at crowd scale, headless: tearing the finished level down, dropping its
// template, and loading the next one (its file read, its copy made, woken and started).
//
//   bench_level_change     the benchmark (Google Benchmark flags work too)
#include "engine/app/Engine.h"
#include "engine/data/Resources.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Scene.h"
#include "game/loop/Level.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kSettleFrames = 60;  // the level is built, started and on its feet

/// A copy of the resources whose level table holds one level, so the game starts in it.
fs::path ResourcesWithLevel(const std::string& level) {
  fs::path root = fs::temp_directory_path() / ("newgame-levelchange-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::copy(NEWGAME_RESOURCE_DIR, root, fs::copy_options::recursive);
  std::ofstream(root / "LevelTables" / "LevelTable.json")
      << R"({"type": "LevelTable", "levelMetaDataList": [{"loadPath": ")" << level
      << R"(", "guid": "5eed0000000000000000000000000001"}]})";
  return root;
}

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Change {
  double teardown = 0;  // the finished level destroyed, as at the end of its last frame
  double unload = 0;    // its template dropped from the resource cache
  double load = 0;      // the next level's file read, copied in, woken and started
  double exit = 0;      // the whole scene destroyed (quitting)
  size_t objects = 0;   // in the level
};

std::vector<Change> results[5];

Change RunChange(int crowd) {
  const std::string level = "Levels/Crowd" + std::to_string(crowd) + "x";
  fs::path resources = ResourcesWithLevel(level);
  engine::EngineConfig config;
  config.resourceRoot = resources;
  config.dataDir = resources / "data";
  config.seed = 1;
  Change c;
  {
    auto engine = std::make_unique<engine::Engine>(config, std::make_unique<engine::SimulatedClock>());
    if (!engine->LoadScene("Scenes/Main")) std::abort();
    for (int i = 0; i < kSettleFrames; ++i) engine->Frame();
    engine::Scene& scene = engine->scene();
    auto* current = scene.FindFirst<NewGame::Level>();
    if (!current) std::abort();
    engine::Transform* container = current->transform().parent();
    const size_t before = scene.objects().size();

    double start = Seconds();
    scene.Destroy(current->object());
    scene.FlushDestroyed();
    c.teardown = Seconds() - start;
    c.objects = before - scene.objects().size();

    start = Seconds();
    engine->resources().UnloadUnused();
    c.unload = Seconds() - start;

    start = Seconds();
    auto prefab = engine->resources().Load<engine::Prefab>(level);
    auto* next = prefab ? prefab->rootComponent<NewGame::Level>() : nullptr;
    if (!next) std::abort();
    scene.Instantiate(*next, container);
    scene.RunPendingStarts();
    c.load = Seconds() - start;
    if (scene.objects().size() != before) std::abort();

    start = Seconds();
    engine.reset();
    c.exit = Seconds() - start;
  }
  fs::remove_all(resources);
  return c;
}

void LevelChange(benchmark::State& state, int crowd) {
  Change c;
  for (auto _ : state) {
    c = RunChange(crowd);
    state.SetIterationTime(c.teardown + c.unload + c.load);
  }
  results[crowd].push_back(c);
  state.counters["teardown_ms"] = c.teardown * 1e3;
  state.counters["unload_ms"] = c.unload * 1e3;
  state.counters["load_ms"] = c.load * 1e3;
  state.counters["exit_ms"] = c.exit * 1e3;
  state.counters["objects"] = static_cast<double>(c.objects);
}

constexpr int kRounds = 3;

void RegisterRounds() {
  for (int round = 1; round <= kRounds; ++round)
    for (int crowd : {1, 4}) {
      const std::string name = "LevelChange/" + std::to_string(crowd) + "/round:" + std::to_string(round);
      benchmark::RegisterBenchmark(name.c_str(), LevelChange, crowd)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
}

template <typename Figure>
void PrintSpread(const char* what, Figure figure) {
  std::printf("level change: %-8s", what);
  for (int crowd : {1, 4}) {
    std::vector<double> v;
    for (const Change& c : results[crowd]) v.push_back(figure(c) * 1e3);
    if (v.empty()) continue;
    std::sort(v.begin(), v.end());
    std::printf("  %dx %8.2f ms [%.2f-%.2f]", crowd, v[v.size() / 2], v.front(), v.back());
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  RegisterRounds();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (results[1].empty() && results[4].empty()) return 0;
  std::printf("level change: medians of %d rounds, lowest and highest in brackets\n", kRounds);
  PrintSpread("teardown", [](const Change& c) { return c.teardown; });
  PrintSpread("unload", [](const Change& c) { return c.unload; });
  PrintSpread("load", [](const Change& c) { return c.load; });
  PrintSpread("exit", [](const Change& c) { return c.exit; });
  return 0;
}
