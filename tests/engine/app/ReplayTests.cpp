#include "engine/app/InputRecording.h"
#include "engine/core/FileIO.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using testing_support::QuietLog;
using testing_support::TempDir;

namespace {

/// Writes down what input it sees, with the frame and the game time it saw it at.
class InputWatcher : public engine::Component {
 public:
  std::string_view TypeName() const override { return "InputWatcher"; }
  std::vector<std::string> seen;
  void Update() override {
    const auto& input = engine().input();
    auto stamp = fmt::format("{}@{:.6f}", time().frameCount, time().time);
    if (input.GetKeyDown(engine::Key::Space)) seen.push_back("space down " + stamp);
    if (input.GetKeyUp(engine::Key::Space)) seen.push_back("space up " + stamp);
    for (auto& p : input.pointerEvents())
      seen.push_back(fmt::format("pointer {} {} ({}, {}) {}", p.id, static_cast<int>(p.phase), p.position.x,
                                 p.position.y, stamp));
  }
};

std::vector<std::string> RunFrames(std::unique_ptr<engine::Clock> clock, const std::function<void(engine::Engine&)>& poll,
                             const std::function<void(engine::Engine&)>& afterInput, int frames,
                             const std::filesystem::path& dataDir) {
  engine::EngineConfig config;
  config.dataDir = dataDir;
  engine::Engine e(config, std::move(clock));
  auto& watcher = static_cast<InputWatcher&>(e.scene().CreateObject("w").AddComponent(std::make_unique<InputWatcher>()));
  e.onPoll = poll;
  e.onInput = afterInput;
  for (int i = 0; i < frames; ++i) e.Frame();
  return watcher.seen;
}

TEST(Replay, ARecordedRunPlaysBackWithTheSameInputAtTheSameFramesAndTimes) {
  TempDir dir;
  auto file = dir.path() / "run.jsonl";
  engine::RecordingHeader header;
  header.seed = 9;
  engine::InputRecorder recorder(file, header);
  int frame = 0;
  auto feed = [&](engine::Engine& e) {
    ++frame;
    if (frame == 3) e.input().PressKey(engine::Key::Space);
    if (frame == 5) e.input().ReleaseKey(engine::Key::Space);
    if (frame == 4) e.input().PushPointer({0, engine::PointerEvent::Phase::Down, {100, 200}});
    if (frame == 6) e.input().PushPointer({0, engine::PointerEvent::Phase::Up, {110.5f, 190}});
  };
  // Uneven frame lengths, as a window gives them.
  struct Uneven : engine::Clock {
    double now = 0;
    int n = 0;
    double Now() override { return now; }
    void BeginFrame(int) override { now += (++n % 2) ? 0.013 : 0.021; }
  };
  auto recorded = RunFrames(std::make_unique<Uneven>(), feed, [&](engine::Engine& e) { recorder.Capture(e); }, 8,
                      dir.path());
  recorder.Finish();
  ASSERT_EQ(recorded.size(), 4u);

  auto replay = engine::InputReplay::Load(file);
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(replay->header().seed, 9u);
  ASSERT_EQ(replay->frameCount(), 8u);
  auto clock = std::make_unique<engine::ReplayClock>(replay);
  auto* replayClock = clock.get();
  auto replayed = RunFrames(std::move(clock), [&](engine::Engine& e) { replay->Feed(e, replayClock->framesRead() - 1); },
                      nullptr, 8, dir.path());
  EXPECT_EQ(replayed, recorded);
}

TEST(Replay, ADamagedRecordingIsRefusedWithTheFileAndLineNamed) {
  QuietLog log;
  TempDir dir;
  auto file = dir.path() / "bad.jsonl";
  engine::WriteFileAtomic(file, std::string(R"({"version":1,"seed":0,"width":1,"height":1,"headless":true})"
                                            "\n{\"t\":0.1}\n{\"t\":\"soon\"}\n"));
  EXPECT_EQ(engine::InputReplay::Load(file), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "bad.jsonl, line 3"));
  EXPECT_EQ(engine::InputReplay::Load(dir.path() / "missing.jsonl"), nullptr);

  // Numbers too large for their fields are refused rather than converted.
  for (const char* header : {R"({"version":1,"seed":0,"width":1.9e20,"height":1,"headless":true})",
                             R"({"version":1,"seed":-1,"width":1,"height":1,"headless":true})"}) {
    engine::WriteFileAtomic(file, std::string(header) + "\n");
    EXPECT_EQ(engine::InputReplay::Load(file), nullptr) << header;
  }
  engine::WriteFileAtomic(file, std::string(R"({"version":1,"seed":0,"width":1,"height":1,"headless":true})"
                                            "\n{\"t\":0.1,\"p\":[[0,0,1e300,5]]}\n"));
  EXPECT_EQ(engine::InputReplay::Load(file), nullptr);
}

}  // namespace
