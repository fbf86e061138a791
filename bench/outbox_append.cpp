// The cost of storing one package in an outbox: one appended line, flushed to the device,
// whatever the outbox already holds. Reports the bytes written per package.
#include "engine/core/Log.h"
#include "services/outbox/JsonLinesOutbox.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

namespace {

void OutboxAppend(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  const auto dir = std::filesystem::temp_directory_path() / ("newgame-bench-outbox-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  {
    services::JsonLinesOutbox outbox(dir / "outbox.jsonl", static_cast<uint64_t>(state.range(0)));
    const engine::Json package = {{"kind", "event"}, {"token", "m6n2bx"}};
    for (auto _ : state) outbox.Append(package);
    state.counters["bytesPerPackage"] =
        benchmark::Counter(static_cast<double>(outbox.bytesWritten()) / static_cast<double>(state.iterations()));
  }
  std::filesystem::remove_all(dir);
  engine::Log::SetConsoleEnabled(true);
}

}  // namespace

// A bound that rotates every few hundred packages, and the attribution outbox's own.
BENCHMARK(OutboxAppend)->Arg(32 * 1024)->Arg(512 * 1024);

BENCHMARK_MAIN();
