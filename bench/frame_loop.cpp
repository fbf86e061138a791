// Cost of one frame of the loop with many components and routines, and the heap
// allocations a frame makes once the scene has settled.
#include "engine/app/Engine.h"
#include "engine/scene/Scene.h"

#include "bench/CountingAllocations.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

/// Moves its object a little every frame and every physics step, as game components do.
class Mover : public engine::Component {
 public:
  std::string_view TypeName() const override { return "Mover"; }
  void Update() override {
    auto p = transform().localPosition();
    transform().SetLocalPosition({p.x + time().deltaTime, p.y, p.z});
  }
  void PhysicsUpdate() override { transform().SetLocalRotation(transform().localRotation()); }
  engine::Routine Tick() {
    while (true) co_await engine::NextFrame{};
  }
};

void FrameWithComponents(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::EngineConfig config;
  config.dataDir = std::filesystem::temp_directory_path() / "newgame-bench";
  engine::Engine engine(config, std::make_unique<engine::SimulatedClock>());
  engine::Scene& scene = engine.scene();
  for (int i = 0; i < count; ++i) {
    auto& root = scene.CreateObject("root");
    auto& child = scene.CreateObject("child", &root.transform());
    auto& mover = static_cast<Mover&>(child.AddComponent(std::make_unique<Mover>()));
    if (i % 10 == 0) mover.StartRoutine(mover.Tick());
  }
  for (int i = 0; i < 10; ++i) engine.Frame();  // starts, first steps

  long long before = allocations.load();
  long long frames = 0;
  for (auto _ : state) {
    engine.Frame();
    ++frames;
  }
  state.counters["allocations/frame"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(frames));
  state.counters["components"] = count;
}
BENCHMARK(FrameWithComponents)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
