// A crowded level, headless: the whole frame's cost next to Bullet's own step inside it, the heap
// allocations a settled frame makes, and how the cost grows with two and four times the enemies.
//
//   bench_stress_level                 the benchmark (Google Benchmark flags work too)
//   bench_stress_level --trace CROWD   the settled frames the benchmark measures, each allocation passing
//                                      through AllocationSeen, for a debugger's breakpoint
//   bench_stress_level --hash FRAMES   the bot plays the shipped levels with seed 3; prints a hash of
//                                      every body's world pose each 60 frames, to check that a change
//                                      keeps the simulation bit for bit (effects, the camera and the
//                                      interface may change without changing it)
#include "engine/app/Engine.h"
#include "engine/data/Json.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Scene.h"
#include "game/combat/EnemyBase.h"
#include "game/combat/Player.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

// ---- every heap allocation of the process, Bullet's and the C library's included ----------------

namespace {
std::atomic<long long> allocations{0};
bool tracing = false;
}  // namespace
// With --trace, every allocation of a settled frame passes here: a debugger's breakpoint shows who made it.
[[gnu::noinline]] void AllocationSeen() { asm volatile(""); }

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (tracing) AllocationSeen();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (tracing) AllocationSeen();
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (tracing) AllocationSeen();
  return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (tracing) AllocationSeen();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  *out = memalign(alignment, size);
  return *out ? 0 : ENOMEM;
}
void free(void* p) { __libc_free(p); }
}

// The replaced operators below pair malloc with free; GCC cannot see that and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* p = memalign(static_cast<size_t>(alignment), size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int kSettleFrames = 120;   // the level is built, woken and on its feet
constexpr int kMeasuredFrames = 240;  // four seconds of play, short enough that everyone lives

// The measured frames in a function of their own, so a profiler can be told to count only them
// (valgrind --tool=callgrind --toggle-collect=MeasuredFrames).
[[gnu::noinline]] void MeasuredFrames(engine::Engine& engine) {
  for (int i = 0; i < kMeasuredFrames; ++i) engine.Frame();
  asm volatile("");
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  size_t start = 0;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
    out.append(text, start, at - start).append(to);
    start = at + from.size();
  }
  out.append(text, start, std::string::npos);
  text = std::move(out);
}

/// The stress level when no crowd level is shipped: the last combat level with its foot soldiers and
/// its rider copied until there are 30 soldiers and 6 riders per `crowd`, each copy with goals of its
/// own, side by side in front of the player.
void WriteCrowdFromCombat(const fs::path& resources, int crowd, const std::string& level) {
  std::ifstream in(resources / "Levels" / "Combat3.json");
  engine::Json file = engine::Json::parse(in);
  engine::Json& root = file["objects"][0];
  const std::string name = root["name"].get<std::string>();
  engine::Json* enemies = nullptr;
  engine::Json* goals = nullptr;
  for (auto& child : root["children"]) {
    if (child["name"] == "Enemies") enemies = &child;
    if (child["name"] == "Goals") goals = &child;
  }
  if (!enemies || !goals) std::abort();
  engine::Json originals = (*enemies)["children"];
  engine::Json originalGoals = (*goals)["children"];
  int copy = 0;
  for (const auto& enemy : originals) {
    const std::string enemyName = enemy["name"].get<std::string>();
    const bool rider = enemyName.find("Rider") != std::string::npos;
    // Combat3 holds two soldiers and one rider.
    const int copies = rider ? 6 * crowd - 1 : 15 * crowd - 1;
    for (int k = 1; k <= copies; ++k, ++copy) {
      std::string suffix(1, 'C');
      suffix += std::to_string(k);
      const float dx = static_cast<float>((copy % 12) - 6) * 3.0f;
      const float dz = 8.0f + static_cast<float>(copy / 12) * 3.0f;
      auto shifted = [&](engine::Json object) {
        std::string text = object.dump();
        ReplaceAll(text, name + "/Enemies/" + enemyName + "/", name + "/Enemies/" + enemyName + suffix + "/");
        ReplaceAll(text, name + "/Enemies/" + enemyName + "#", name + "/Enemies/" + enemyName + suffix + "#");
        ReplaceAll(text, name + "/Goals/" + enemyName, name + "/Goals/" + enemyName + suffix);
        engine::Json out = engine::Json::parse(text);
        out["position"][0] = out["position"][0].get<float>() + dx;
        out["position"][2] = out["position"][2].get<float>() + dz - 8.0f;
        return out;
      };
      engine::Json e = shifted(enemy);
      e["name"] = enemyName + suffix;
      (*enemies)["children"].push_back(e);
      for (const auto& goal : originalGoals) {
        const std::string goalName = goal["name"].get<std::string>();
        if (goalName.rfind(enemyName, 0) != 0) continue;
        engine::Json g = shifted(goal);
        g["name"] = enemyName + suffix + goalName.substr(enemyName.size());
        (*goals)["children"].push_back(g);
      }
    }
  }
  std::ofstream(resources / (level + ".json")) << file.dump();
}

/// A copy of the resources whose level table holds one level, so the game starts in it.
fs::path ResourcesWithLevel(const std::string& level, int crowd) {
  fs::path root = fs::temp_directory_path() / ("newgame-stress-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::copy(NEWGAME_RESOURCE_DIR, root, fs::copy_options::recursive);
  if (!fs::exists(root / (level + ".json"))) WriteCrowdFromCombat(root, crowd, level);
  std::ofstream(root / "LevelTables" / "LevelTable.json")
      << R"({"type": "LevelTable", "levelMetaDataList": [{"loadPath": ")" << level
      << R"(", "guid": "5eed0000000000000000000000000001"}]})";
  return root;
}

bool HasLevel(const std::string& level) { return fs::exists(fs::path(NEWGAME_RESOURCE_DIR) / (level + ".json")); }

struct Measured {
  double frameSeconds = 0;   // per frame
  double bulletSeconds = 0;  // per frame
  double allocations = 0;    // per frame
  size_t bodies = 0;
  int enemiesAlive = 0;
  int enemies = 0;
  bool playerAlive = false;
};

Measured RunLevel(const std::string& level, int crowd) {
  fs::path resources = ResourcesWithLevel(level, crowd);
  engine::EngineConfig config;
  config.resourceRoot = resources;
  config.dataDir = resources / "data";
  config.seed = 1;
  Measured m;
  {
    engine::Engine engine(config, std::make_unique<engine::SimulatedClock>());
    if (!engine.LoadScene("Scenes/Main")) std::abort();
    for (int i = 0; i < kSettleFrames; ++i) engine.Frame();
    auto& world = engine.scene().System<engine::PhysicsWorld>();
    double bulletBefore = world.bulletSeconds();
    long long allocationsBefore = allocations.load();
    // Processor time of this thread, as Bullet's share is measured: the machine may be busy.
    double start = ThreadSeconds();
    MeasuredFrames(engine);
    double wall = ThreadSeconds() - start;
    m.allocations = static_cast<double>(allocations.load() - allocationsBefore) / kMeasuredFrames;
    m.frameSeconds = wall / kMeasuredFrames;
    m.bulletSeconds = (world.bulletSeconds() - bulletBefore) / kMeasuredFrames;
    m.bodies = world.bodyCount();
    for (auto* enemy : engine.scene().FindAll<NewGame::EnemyBase>()) {
      ++m.enemies;
      if (!enemy->IsDead()) ++m.enemiesAlive;
    }
    if (auto* player = engine.scene().FindFirst<NewGame::Player>()) m.playerAlive = !player->IsDead();
  }
  fs::remove_all(resources);
  return m;
}

// Until the crowd levels exist a crowd made from the last combat level stands in.
std::string LevelFor(int crowd) {
  std::string level = "Levels/Crowd" + std::to_string(crowd) + "x";
  return HasLevel(level) ? level : "Levels/Stress" + std::to_string(crowd) + "x";
}

// Each crowd is measured in several rounds taken in turn (1x, 2x, 4x, 1x, ...), so a burst of load
// elsewhere on the machine lands in one round of each rather than in all of one crowd's frames; the
// summary takes the median round.
constexpr int kRounds = 5;
std::vector<Measured> results[5];

void StressFrame(benchmark::State& state, int crowd) {
  Measured m;
  for (auto _ : state) {
    m = RunLevel(LevelFor(crowd), crowd);
    state.SetIterationTime(m.frameSeconds);
  }
  results[crowd].push_back(m);
  state.SetLabel(LevelFor(crowd));
  state.counters["frame_us"] = m.frameSeconds * 1e6;
  state.counters["bullet_us"] = m.bulletSeconds * 1e6;
  state.counters["frame/bullet"] = m.bulletSeconds > 0 ? m.frameSeconds / m.bulletSeconds : 0;
  state.counters["allocs/frame"] = m.allocations;
  state.counters["bodies"] = static_cast<double>(m.bodies);
  state.counters["alive"] = m.enemiesAlive + (m.playerAlive ? 1 : 0);
  state.counters["fighters"] = m.enemies + 1;
}

void RegisterRounds() {
  for (int round = 1; round <= kRounds; ++round) {
    for (int crowd : {1, 2, 4}) {
      const std::string name = "StressFrame/" + std::to_string(crowd) + "/round:" + std::to_string(round);
      benchmark::RegisterBenchmark(name.c_str(), StressFrame, crowd)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
    }
  }
}

// The median of one figure over a crowd's rounds, and its lowest and highest.
struct Spread {
  double median = 0, low = 0, high = 0;
};
template <typename Figure>
Spread Over(const std::vector<Measured>& rounds, Figure figure) {
  std::vector<double> values;
  for (const Measured& m : rounds) values.push_back(figure(m));
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

// FNV-1a over the bits of every body's world pose, in scene order.
uint64_t PoseHash(const engine::Scene& scene) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) h = (h ^ ((bits >> (8 * i)) & 0xff)) * 1099511628211ull;
  };
  for (auto& object : scene.objects()) {
    if (!object->GetComponent<engine::RigidBody>()) continue;
    engine::Vector3 p = object->transform().position();
    engine::Quaternion q = object->transform().rotation();
    for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(v);
  }
  return h;
}

int PrintHashes(int frames) {
  fs::path data = fs::temp_directory_path() / ("newgame-hash-" + std::to_string(getpid()));
  fs::remove_all(data);
  engine::EngineConfig config;
  config.dataDir = data;
  config.seed = 3;
  config.autoplay = true;
  {
    engine::Engine engine(config, std::make_unique<engine::SimulatedClock>());
    if (!engine.LoadScene("Scenes/Main")) return 1;
    for (int i = 1; i <= frames; ++i) {
      engine.Frame();
      if (i % 60 == 0) std::printf("%d %016llx\n", i, static_cast<unsigned long long>(PoseHash(engine.scene())));
    }
  }
  fs::remove_all(data);
  return 0;
}

}  // namespace

int TraceFrames(int crowd) {
  fs::path resources = ResourcesWithLevel(LevelFor(crowd), crowd);
  engine::EngineConfig config;
  config.resourceRoot = resources;
  config.dataDir = resources / "data";
  config.seed = 1;
  {
    engine::Engine engine(config, std::make_unique<engine::SimulatedClock>());
    if (!engine.LoadScene("Scenes/Main")) return 1;
    for (int i = 0; i < kSettleFrames; ++i) engine.Frame();
    tracing = true;
    MeasuredFrames(engine);
    tracing = false;
  }
  fs::remove_all(resources);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--hash") == 0) return PrintHashes(std::atoi(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "--trace") == 0) return TraceFrames(std::atoi(argv[2]));
  RegisterRounds();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto &one = results[1], &two = results[2], &four = results[4];
  if (one.empty() || two.empty() || four.empty()) return 0;
  auto ratio = [](const Measured& m) { return m.bulletSeconds > 0 ? m.frameSeconds / m.bulletSeconds : 0; };
  auto frame = [](const Measured& m) { return m.frameSeconds; };
  auto allocated = [](const Measured& m) { return m.allocations * kMeasuredFrames; };
  const Spread r1 = Over(one, ratio), r2 = Over(two, ratio), r4 = Over(four, ratio);
  const Spread f1 = Over(one, frame), f2 = Over(two, frame), f4 = Over(four, frame);
  const Spread a1 = Over(one, allocated), a2 = Over(two, allocated), a4 = Over(four, allocated);
  std::printf("stress: medians of %d rounds per crowd, lowest and highest round in brackets\n", kRounds);
  std::printf("stress: frame / Bullet step %.3f [%.3f-%.3f] (1x), %.3f [%.3f-%.3f] (2x), %.3f [%.3f-%.3f] (4x)\n",
              r1.median, r1.low, r1.high, r2.median, r2.low, r2.high, r4.median, r4.low, r4.high);
  std::printf("stress: allocations in the %d measured frames, most in a round: %.0f (1x), %.0f (2x), %.0f (4x)\n",
              kMeasuredFrames, a1.high, a2.high, a4.high);
  std::printf("stress: cost of 2x enemies %.2fx, of 4x enemies %.2fx the cost of 1x (frame medians %.0f, %.0f, %.0f us)\n",
              f2.median / f1.median, f4.median / f1.median, f1.median * 1e6, f2.median * 1e6, f4.median * 1e6);
  return 0;
}
