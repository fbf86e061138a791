/*
 * Checks that a recorded run can be played back frame for frame, and that recordings which cannot
 * be trusted to do so are refused. RunFrames drives a new engine with a given clock and hooks; the
 * first run feeds input by hand and captures it to a file, the second takes both its clock and its
 * input from the loaded file. What an InputWatcher saw in the two runs is then compared. Further
 * tests cover the file itself: damaged lines, level-end hashes, the state files a replay starts
 * from, and a recording whose last line was cut off.
 */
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
    // The stamp goes into each entry, so comparing two lists also compares the frame and the game
    // time, down to the microsecond.
    auto stamp = fmt::format("{}@{:.6f}", time().frameCount, time().time);
    if (input.GetKeyDown(engine::Key::Space)) seen.push_back("space down " + stamp);
    if (input.GetKeyUp(engine::Key::Space)) seen.push_back("space up " + stamp);
    for (auto& p : input.pointerEvents())
      seen.push_back(fmt::format("pointer {} {} ({}, {}) {}", p.id, static_cast<int>(p.phase), p.position.x,
                                 p.position.y, stamp));
  }
};

// Runs a new engine for the given number of frames and returns what its watcher saw. The poll hook
// runs before afterInput in the same frame, so input pushed in the first can be captured in the
// second. The list is returned by copy, as the watcher dies with the engine.
std::vector<std::string> RunFrames(std::unique_ptr<engine::Clock> clock, const std::function<void(engine::Engine&)>& poll,
                             const std::function<void(engine::Engine&)>& afterInput, int frames,
                             const std::filesystem::path& dataDir, bool restartClock = false) {
  engine::EngineConfig config;
  config.dataDir = dataDir;
  engine::Engine e(config, std::move(clock));
  auto& watcher = static_cast<InputWatcher&>(e.scene().CreateObject("w").AddComponent(std::make_unique<InputWatcher>()));
  // This comes after the scene is set up and before the first frame, the place where a game would
  // have finished loading.
  if (restartClock) e.RestartFrameClock();
  e.onPoll = poll;
  e.onInput = afterInput;
  for (int i = 0; i < frames; ++i) e.Frame();
  return watcher.seen;
}

// Uneven frame lengths, as a window gives them.
struct Uneven : engine::Clock {
  double now = 0;
  int n = 0;
  double Now() override { return now; }
  // Odd frames last 13 ms and even ones 21 ms, so after two frames the clock stands at 0.034.
  void BeginFrame(int) override { now += (++n % 2) ? 0.013 : 0.021; }
};

/// Real time: it also moves while a frame runs, between any two readings, and while loading.
struct Running : Uneven {
  // No two readings agree, so a replay matches only if the recording holds the times the engine
  // really used, not a later reading of its own.
  double Now() override { return now += 0.0007; }
};

TEST(Replay, ARecordedRunPlaysBackWithTheSameInputAtTheSameFramesAndTimes) {
  struct Case {
    const char* name;
    // A factory rather than a clock, because RunFrames takes ownership and each case needs a clock
    // starting at zero.
    std::function<std::unique_ptr<engine::Clock>()> clock;
    bool restartAfterLoading;
  };
  const Case cases[] = {
      {"uneven frames", [] { return std::make_unique<Uneven>(); }, false},
      {"a clock that runs during the frame", [] { return std::make_unique<Running>(); }, false},
      {"restarted after loading", [] { return std::make_unique<Running>(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto file = dir.path() / "run.jsonl";
    engine::RecordingHeader header;
    header.seed = 9;
    engine::InputRecorder recorder(file, header);
    int frame = 0;
    // Called once a frame, so frame counts from 1. The four events fall on four different frames,
    // 3 to 6, which gives the four entries expected below and leaves empty frames on both sides.
    auto feed = [&](engine::Engine& e) {
      ++frame;
      if (frame == 3) e.input().PressKey(engine::Key::Space);
      if (frame == 5) e.input().ReleaseKey(engine::Key::Space);
      if (frame == 4) e.input().PushPointer({0, engine::PointerEvent::Phase::Down, {100, 200}});
      if (frame == 6) e.input().PushPointer({0, engine::PointerEvent::Phase::Up, {110.5f, 190}});
    };
    auto recorded = RunFrames(c.clock(), feed, [&](engine::Engine& e) { recorder.Capture(e); }, 8, dir.path(),
                              c.restartAfterLoading);
    // Eight frames are too few to trigger a save on their own, so the file is complete only after
    // this call.
    recorder.Finish();
    ASSERT_EQ(recorded.size(), 4u);

    auto replay = engine::InputReplay::Load(file);
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->header().seed, 9u);
    ASSERT_EQ(replay->frameCount(), 8u);
    auto clock = std::make_unique<engine::ReplayClock>(replay);
    // The clock is moved into the engine below, so this plain pointer is kept to ask it for the
    // frame. It may be used only while RunFrames runs. The clock has already read the current
    // frame when the hook is called, hence the minus one: one frame read means index 0.
    auto* replayClock = clock.get();
    // The game restarts the clock after loading in every run, a replay's included.
    auto replayed = RunFrames(std::move(clock), [&](engine::Engine& e) { replay->Feed(e, replayClock->framesRead() - 1); },
                              nullptr, 8, dir.path(), c.restartAfterLoading);
    EXPECT_EQ(replayed, recorded);
  }
}

TEST(Replay, APauseInTheRecordedRunHoldsTheReplaysGameTimeOnTheSameFrames) {
  // Paused from frame 3 to frame 6: the game time stood still there, and a replay that did not
  // know would see the later input at other game times.
  TempDir dir;
  auto file = dir.path() / "paused.jsonl";
  engine::InputRecorder recorder(file, engine::RecordingHeader{});
  int frame = 0;
  auto feed = [&](engine::Engine& e) {
    ++frame;
    if (frame == 3) e.SetPaused(true);
    if (frame == 6) e.SetPaused(false);
    if (frame == 8) e.input().PressKey(engine::Key::Space);
  };
  auto recorded = RunFrames(std::make_unique<engine::ManualClock>(0.02), feed,
                            [&](engine::Engine& e) { recorder.Capture(e); }, 10, dir.path());
  recorder.Finish();
  ASSERT_EQ(recorded.size(), 1u);
  // Frames 3, 4 and 5 add no game time, while frame 6 already does. By frame 8 five frames have
  // counted, 5 * 0.02 = 0.1, though the frame count itself went on through the pause.
  EXPECT_EQ(recorded[0], "space down 8@0.100000") << "three frames of the eight stood still";

  auto replay = engine::InputReplay::Load(file);
  ASSERT_NE(replay, nullptr);
  auto clock = std::make_unique<engine::ReplayClock>(replay);
  auto* replayClock = clock.get();
  auto replayed = RunFrames(std::move(clock), [&](engine::Engine& e) { replay->Feed(e, replayClock->framesRead() - 1); },
                            nullptr, 10, dir.path());
  EXPECT_EQ(replayed, recorded);
}

TEST(Replay, AWindowResizedDuringTheRunResizesTheReplaysScreenOnTheSameFrame) {
  TempDir dir;
  auto file = dir.path() / "resized.jsonl";
  engine::RecordingHeader header;
  header.width = 1080;
  header.height = 1920;
  engine::InputRecorder recorder(file, header);
  int frame = 0;
  std::vector<std::string> sizes;
  auto watch = [&](engine::Engine& e) { sizes.push_back(fmt::format("{}x{}", e.screen().width, e.screen().height)); };
  auto feed = [&](engine::Engine& e) {
    // The new size is set in the fourth frame and stays, so it first shows at index 3 of sizes.
    if (++frame == 4) e.screen() = {600, 1400};
  };
  RunFrames(std::make_unique<engine::ManualClock>(0.02), feed,
            [&](engine::Engine& e) {
              recorder.Capture(e);
              watch(e);
            },
            6, dir.path());
  recorder.Finish();
  // A copy is needed because the replay's watch hook fills the same vector again after it is
  // cleared.
  const auto recorded = sizes;
  ASSERT_EQ(recorded[3], "600x1400");

  auto replay = engine::InputReplay::Load(file);
  ASSERT_NE(replay, nullptr);
  auto clock = std::make_unique<engine::ReplayClock>(replay);
  auto* replayClock = clock.get();
  sizes.clear();
  RunFrames(std::move(clock), [&](engine::Engine& e) { replay->Feed(e, replayClock->framesRead() - 1); }, watch, 6,
            dir.path());
  EXPECT_EQ(sizes, recorded);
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
    // 1.9e20 is beyond even an unsigned 64-bit integer, which ends near 1.8e19.
    engine::WriteFileAtomic(file, std::string(header) + "\n");
    EXPECT_EQ(engine::InputReplay::Load(file), nullptr) << header;
  }
  // 1e300 is a valid double but far past the largest float, about 3.4e38.
  engine::WriteFileAtomic(file, std::string(R"({"version":1,"seed":0,"width":1,"height":1,"headless":true})"
                                            "\n{\"t\":0.1,\"p\":[[0,0,1e300,5]]}\n"));
  EXPECT_EQ(engine::InputReplay::Load(file), nullptr);
}

TEST(Replay, LevelEndsAreStoredWithTheFramesAndReadBackInOrder) {
  TempDir dir;
  auto file = dir.path() / "run.jsonl";
  engine::InputRecorder recorder(file, engine::RecordingHeader{});
  recorder.AddLevelEnd({1, 10, 0x0123456789abcdefull});
  // This hash has its top bit set and needs more than the 53 bits a double holds exactly, so
  // storing it as a signed or floating-point number would change it.
  recorder.AddLevelEnd({2, 20, 0xfedcba9876543210ull});
  recorder.Finish();
  auto replay = engine::InputReplay::Load(file);
  ASSERT_NE(replay, nullptr);
  ASSERT_EQ(replay->levelEnds().size(), 2u);
  EXPECT_EQ(replay->levelEnds()[1].level, 2);
  EXPECT_EQ(replay->levelEnds()[1].frame, 20);
  EXPECT_EQ(replay->levelEnds()[1].hash, 0xfedcba9876543210ull);
  EXPECT_EQ(replay->frameCount(), 0u) << "level-end lines are not frames";
}

TEST(Replay, TheVerifierNamesTheFirstLevelEndThatDiffersAndItsFrame) {
  const std::vector<engine::LevelEndCheck> recorded = {{1, 10, 0xaa}, {2, 20, 0xbb}};
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, uint64_t>> met;
    std::string error;  // empty: the replay matches
  };
  // Each pair is the frame and hash of a level end in the order met; the level number follows from
  // that order. A right hash on the wrong frame still counts as a difference.
  const std::vector<Case> cases = {
      {"the same run", {{10, 0xaa}, {20, 0xbb}}, ""},
      {"a state that drifted", {{10, 0xaa}, {20, 0xbc}},
       "Level 2 differs from the recording at frame 20: state hash 00000000000000bc, recorded 00000000000000bb"},
      {"a level that ended later", {{11, 0xaa}}, "Level 1 ended at frame 11 with state hash"},
      {"a level that never ended", {{10, 0xaa}}, "Level 2 never ended; the recording ended it at frame 20"},
      {"a level end the recording lacks", {{10, 0xaa}, {20, 0xbb}, {30, 0xcc}},
       "Level 3 ended at frame 30, but the recording holds only 2 level ends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::LevelEndVerifier verifier(recorded);
    std::optional<std::string> error;
    for (auto [frame, hash] : c.met)
      if (!error) error = verifier.Check(frame, hash);
    // Finish finds recorded ends that were never met, and is asked only while no check has failed,
    // so the first difference is the one reported.
    if (!error) error = verifier.Finish();
    if (c.error.empty()) {
      EXPECT_FALSE(error) << *error;
      EXPECT_EQ(verifier.matched(), 2);
    } else {
      ASSERT_TRUE(error);
      EXPECT_NE(error->find(c.error), std::string::npos) << *error;
    }
  }
}

TEST(Replay, DamagedLevelEndsAndStartDataAreRefusedWithTheFileAndLineNamed) {
  QuietLog log;
  TempDir dir;
  auto file = dir.path() / "bad.jsonl";
  const std::string header = R"({"version":2,"seed":0,"width":1,"height":1,"headless":true})";
  for (const std::string& text :
       {header + "\n{\"t\":0.1}\n{\"levelEnd\":1,\"frame\":1,\"hash\":\"xyz\"}\n",
        header + "\n{\"t\":0.1}\n{\"levelEnd\":2,\"frame\":1,\"hash\":\"00000000000000aa\"}\n"}) {
    // The first text has a hash that is not hexadecimal; the second starts its level ends at 2
    // where 1 must come first.
    engine::WriteFileAtomic(file, text);
    EXPECT_EQ(engine::InputReplay::Load(file), nullptr) << text;
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "bad.jsonl, line 3")) << text;
  }
  // Start data may only name files inside the data folder.
  for (const char* data : {R"({"../escape":"00"})", R"({"a/b":"00"})", R"({"ok":"0g"})", R"({"ok":7})"}) {
    // The first two names would lead out of the folder or into a subfolder; the last two have
    // values that are not strings of hex digits.
    engine::WriteFileAtomic(file, std::string(R"({"version":2,"seed":0,"width":1,"height":1,"headless":true,"data":)") +
                                      data + "}\n");
    EXPECT_EQ(engine::InputReplay::Load(file), nullptr) << data;
  }
}

TEST(Replay, AReplayStartsFromTheRecordedStateFilesAndNeverFromAPlayersFolder) {
  TempDir played;
  // The length is passed explicitly, and the byte 0xff is not valid UTF-8, so the contents survive
  // only if the header stores them encoded.
  engine::WriteFileAtomic(played.path() / "ngplaydata", std::string("\x01\x02\xff", 3));
  engine::WriteFileAtomic(played.path() / "preferences.json", std::string("{}\n"));
  engine::WriteFileAtomic(played.path() / "attribution-outbox.jsonl", std::string("{}\n"));
  engine::WriteFileAtomic(played.path() / "ngplaydata.tmp12-0", std::string("x"));
  engine::WriteFileAtomic(played.path() / "huge", std::string(100 * 1024, 'x'));
  engine::RecordingHeader header;
  header.data = engine::SnapshotDataFolder(played.path());
  std::vector<std::string> names;
  for (auto& [name, bytes] : header.data.items()) names.push_back(name);
  // The outbox, the temporary file and the 100 KiB file are left out of the snapshot.
  EXPECT_EQ(names, (std::vector<std::string>{"ngplaydata", "preferences.json"}));

  std::filesystem::path temporary;
  {
    engine::ReplayDataFolder folder(header, "");
    // The path is copied out because the folder object is destroyed at the end of this block, and
    // the check after it needs to know where to look.
    temporary = folder.path();
    EXPECT_EQ(engine::ReadFileText(temporary / "ngplaydata"), std::string("\x01\x02\xff", 3));
    EXPECT_FALSE(std::filesystem::exists(temporary / "attribution-outbox.jsonl"));
  }
  EXPECT_FALSE(std::filesystem::exists(temporary)) << "the temporary folder is removed";

  TempDir empty;
  engine::ReplayDataFolder given(header, empty.path() / "new");
  EXPECT_TRUE(std::filesystem::exists(empty.path() / "new" / "preferences.json"));
  try {
    // A folder that already holds files must make the constructor throw, with the path in the
    // message; the failure on the next line is reached only if it did not.
    engine::ReplayDataFolder refused(header, played.path());
    ADD_FAILURE() << "a folder with files was taken";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(played.path().string()), std::string::npos);
  }
  EXPECT_EQ(engine::ReadFileText(played.path() / "attribution-outbox.jsonl"), "{}\n") << "nothing was touched";
}

TEST(Replay, ALongRecordingIsAppendedAndAnEndCutShortByACrashStillPlays) {
  QuietLog log;
  TempDir dir;
  auto file = dir.path() / "run.jsonl";
  engine::RecordingHeader header;
  header.seed = 3;
  {
    engine::InputRecorder recorder(file, header);
    RunFrames(std::make_unique<engine::ManualClock>(), nullptr, [&](engine::Engine& e) { recorder.Capture(e); }, 1500,
              dir.path());
    // Two saves of 600 frames went in without the end being written.
    auto replay = engine::InputReplay::Load(file);
    ASSERT_NE(replay, nullptr);
    // Saves happen at frames 600 and 1200; the other 300 frames are still in memory until Finish
    // writes them.
    EXPECT_EQ(replay->frameCount(), 1200u);
    recorder.Finish();
  }
  auto whole = engine::InputReplay::Load(file);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->frameCount(), 1500u);
  EXPECT_EQ(whole->header().seed, 3u);

  std::string text = *engine::ReadFileText(file);
  text.resize(text.size() - 5);  // the last line loses its end
  engine::WriteFileAtomic(file, text);
  auto cut = engine::InputReplay::Load(file);
  ASSERT_NE(cut, nullptr);
  // Only the incomplete last line is dropped, 1500 - 1 = 1499. A last line that is complete but
  // malformed makes the whole file refused, as the damaged recordings above show.
  EXPECT_EQ(cut->frameCount(), 1499u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "cut short"));
}

}  // namespace
