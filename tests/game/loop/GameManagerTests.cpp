/*
 * Runs the whole game loop on a small hand-built scene with test level tables and checks it from
 * outside: through log lines, the level under the container, the overlays, the saved index and the
 * count of LevelEnd notifications. Build creates and wires the objects, then runs one frame, after
 * which the first level is in play. Tests then force an outcome, send pointer input or press keys,
 * and step simulated time past the configured durations. A stored index has to be saved before
 * Build, since the manager loads it at the start.
 */
#include "engine/anim/Animation.h"
#include "engine/data/Fields.h"
#include "engine/data/Json.h"
#include "engine/scene/Prefab.h"
#include "engine/data/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/effects/EffectControl.h"
#include "game/loop/GameManager.h"
#include "game/loop/GameSettings.h"
#include "game/loop/Level.h"
#include "game/loop/LevelTable.h"
#include "game/loop/Main.h"
#include "game/loop/PlayData.h"
#include "game/ui/TutorialHand.h"
#include "game/ui/UIControl.h"
#include "game/ui/UserInput.h"
#include "kit/cpitest/CpiTestKit.h"
#include "tests/game/loop/LoopTestResources.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using engine::LogLevel;
using NewGame::GameManager;
using NewGame::Level;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

using State = Level::State;

// These three set the timeline the tests step through: a completion shows its overlay after 0.5 s
// and moves on at 1.5 s, a failure moves on after 2 s. Tests stop about 0.1 s before and after
// such a moment, so a frame of 1/60 s more or less does not matter.
constexpr float kCompleteDelay = 0.5f;
constexpr float kCompleteDuration = 1.0f;
constexpr float kFailedDuration = 2.0f;

// Fills the settings through VisitFields and a JSON reader, so the keys here must match the field
// names the settings declare.
std::shared_ptr<NewGame::GameSettings> Settings(bool recordMode) {
  auto settings = std::make_shared<NewGame::GameSettings>();
  engine::Json json = {{"recordMode", recordMode},
                       {"levelCompleteDelay", kCompleteDelay},
                       {"levelCompleteDuration", kCompleteDuration},
                       {"levelFailedDuration", kFailedDuration}};
  engine::PlainContext context;
  engine::JsonFieldReader reader(json, context);
  settings->VisitFields(reader);
  return settings;
}

// A prefab with one bare object is enough for the pool; its name lets a test tell which effect a
// pooled child came from.
std::shared_ptr<engine::Prefab> Effect(const std::string& name) {
  auto prefab = std::make_shared<engine::Prefab>();
  prefab->templateScene().CreateObject(name);
  return prefab;
}

// At 0.25 s the clip is still playing when a test looks about 0.1 s after the overlay appears, and
// it ends well before the overlay's own duration does.
std::shared_ptr<engine::AnimationClip> Clip() {
  auto clip = std::make_shared<engine::AnimationClip>();
  clip->clipName = "Show";
  clip->length = 0.25f;
  return clip;
}

/// What a test changes in the scene it builds.
struct Options {
  // Name of the test table to load; Build leaves the manager's table unset when it is empty.
  std::string table = "Three";
  bool recordMode = false;
};

/// The scene of the game built by hand around the test tables: Main, the manager, the overlays,
/// the effect pool, the hand and the kit.
class GameLoop : public ::testing::Test {
 protected:
  // All objects are created and all references set between BeginBatch and EndBatch, so the
  // components are fully wired before the first frame. Call SaveIndex first if the test needs a
  // stored index, and call Build before using any of the pointers below, which are null until
  // then.
  void Build(Options options = {}) {
    engine::Scene& scene = t.scene();
    scene.BeginBatch();
    // The kit comes from the game's own resources, as the main scene places it.
    auto kitPrefab = gameResources.Load<engine::Prefab>("Vantor/HyperCasual/Prefabs/CpiKit");
    kit = engine::Deref(kitPrefab.get()).rootComponent<Vantor::HyperCasual::CpiTestKit>();
    // The pointer moves from the prefab's template to the copy in the scene, because Main must
    // refer to the copy.
    kit = &scene.Instantiate(engine::Deref(kit));
    container = &scene.CreateObject("Levels");
    effects = &scene.CreateObject("Effects").AddComponent<NewGame::EffectControl>();
    effects->prefabs = {Effect("HitMagicalStars_Rainbow"), Effect("ConfettiEffect")};

    auto& canvas = scene.CreateObject("Canvas");
    ui = &canvas.AddComponent<NewGame::UIControl>();
    ui->userInput = scene.CreateObject("Input", &canvas.transform()).AddComponent<NewGame::UserInput>();
    // Both overlays are built alike; the loop goes over the addresses of the two references so
    // that the last line can assign them.
    for (auto* overlay : {&ui->levelCompleteAnimation, &ui->levelFailedAnimation}) {
      auto& animation = scene.CreateObject("Overlay", &canvas.transform()).AddComponent<engine::Animation>();
      animation.clips = {Clip()};
      *overlay = animation;
    }
    auto& retryObject = scene.CreateObject("Retry", &canvas.transform());
    retryImage = &retryObject.AddComponent<engine::Image>();
    retryButton = &retryObject.AddComponent<engine::Button>();
    retryIcon = &scene.CreateObject("Icon", &retryObject.transform()).AddComponent<engine::Image>();
    // A colour other than white lets the record mode test see that the icon loses its alpha and
    // keeps the rest.
    retryIcon->SetColor({0.2f, 0.4f, 0.9f, 1});
    auto& handObject = scene.CreateObject("Hand", &canvas.transform());
    // The hand starts hidden, so a test that finds it active knows that a pointer event showed it.
    handObject.SetActive(false);
    hand = &handObject.AddComponent<NewGame::TutorialHand>();
    hand->image = handObject.AddComponent<engine::Image>();
    hand->tapSprite1 = std::make_shared<engine::Sprite>();
    hand->tapSprite2 = std::make_shared<engine::Sprite>();

    manager = &scene.CreateObject("GameManager").AddComponent<GameManager>();
    manager->levelContainer = container->transform();
    manager->effectControl = *effects;
    manager->uiControl = *ui;
    manager->retryButton = *retryImage;
    manager->hand = *hand;
    if (!options.table.empty()) manager->developLevelTable = NewGame::LevelTable::Load(options.table);

    main = &scene.CreateObject("Main").AddComponent<NewGame::Main>();
    main->gameManager = *manager;
    main->cpiTestKit = *kit;
    main->gameSettings = Settings(options.recordMode);
    scene.EndBatch();

    // Installed before the first frame, so no LevelEnd sent by the loop is missed; other events
    // are ignored.
    t.engine().onNotify = [this](std::string_view event) {
      if (event == "LevelEnd") ++levelEnds;
    };
    // This frame carries the loop through loading the saved data and the table up to the first
    // level.
    t.StepFrames(1);
  }

  /// The level instance in play: the container's child that is not being destroyed.
  Level* Current() const {
    // Just after a level change the container can still hold the old level next to the new one, so
    // children marked for destruction are passed over. The result is null when no level is in
    // play.
    for (engine::Transform* child : container->transform().children())
      if (!child->object().destroyPending()) return child->object().GetComponent<Level>();
    return nullptr;
  }
  std::string CurrentName() const { return Current() ? Current()->object().name() : std::string(); }
  bool Shown(const engine::Ref<engine::Animation>& overlay) const { return overlay->object().activeSelf(); }
  // Counts whole lines that are equal, not lines that contain the text, at whatever log level they
  // were written.
  int Count(const std::string& line) const {
    auto messages = log.Messages();
    return static_cast<int>(std::count(messages.begin(), messages.end(), line));
  }
  // Loads the data anew from storage, so a test can tell what was saved from what the manager
  // holds in memory.
  int32_t SavedIndex() const { return NewGame::PlayData::Load(1).levelIndex; }
  void SaveIndex(int32_t index) {
    NewGame::PlayData data;
    data.levelIndex = index;
    data.Save();
  }

  // Members are built in this order and destroyed in reverse: the log is there before the engine
  // starts and outlasts it, and gameResources needs the engine it points to.
  QuietLog log;
  TestEngine t{1.0 / 60, loop_tests::ResourceRoot()};
  // A second resource root: the engine's own root holds the test tables, while the kit prefab
  // comes from the game's folder.
  engine::Resources gameResources{NEWGAME_RESOURCE_DIR, &t.engine()};
  Vantor::HyperCasual::CpiTestKit* kit = nullptr;
  engine::SceneObject* container = nullptr;
  NewGame::EffectControl* effects = nullptr;
  NewGame::UIControl* ui = nullptr;
  engine::Image* retryImage = nullptr;
  engine::Image* retryIcon = nullptr;
  engine::Button* retryButton = nullptr;
  NewGame::TutorialHand* hand = nullptr;
  GameManager* manager = nullptr;
  NewGame::Main* main = nullptr;
  int levelEnds = 0;
};

TEST_F(GameLoop, AFirstRunLoadsTheFirstEntryAndLogsEachStepInOrder) {
  Build();
  std::vector<std::string> expected{
      "[GameManager] PlayData loaded - levelIndex: 0",
      "[GameManager] LevelTable loaded: Three, Count: 3",
      "[Game Loop] Starting new level cycle - PlayData.levelIndex: 0",
      "[Level Progress] Loading level at index 0 (Total levels: 3)",
      "[Runtime] Instantiated level from LevelTable: LevelA (Index: 0)",
  };
  auto messages = log.Messages(LogLevel::Info);
  auto at = messages.begin();
  for (const std::string& line : expected) {
    // Each search starts at the last hit, so other lines may lie between, but a line logged too
    // early is not found. The hit itself need not be skipped because the expected lines all
    // differ.
    at = std::find(at, messages.end(), line);
    ASSERT_NE(at, messages.end()) << "missing or out of order: " << line;
  }
  EXPECT_EQ(CurrentName(), "LevelA");
  EXPECT_EQ(SavedIndex(), 0);
  EXPECT_FALSE(Shown(ui->levelCompleteAnimation));
  EXPECT_FALSE(Shown(ui->levelFailedAnimation));
  // Both effects were pooled before the first level.
  EXPECT_EQ(effects->transform().childCount(), 20);
  // The pool is filled in the order of the prefab list: the first of the 20 children belongs to
  // the first effect and the last to the second.
  EXPECT_EQ(effects->transform().GetChild(0)->object().name(), "HitMagicalStars_Rainbow");
  EXPECT_EQ(effects->transform().GetChild(19)->object().name(), "ConfettiEffect");
}

TEST_F(GameLoop, ACompletionWaitsShowsTheOverlayReportsTheEndAndAdvances) {
  Build();
  Current()->ForceComplete();
  t.StepFrames(1);
  EXPECT_EQ(Count("[Level Progress] Level completed! Current index: 0"), 1);

  // Time since the completion runs 0.4, 0.6, 1.4 and 1.6 s over the next four steps. The overlay
  // is due at 0.5 and the level change at 1.5, so each event is checked shortly before and shortly
  // after it.
  t.StepSeconds(kCompleteDelay - 0.1);
  EXPECT_FALSE(Shown(ui->levelCompleteAnimation));
  t.StepSeconds(0.2);
  EXPECT_TRUE(Shown(ui->levelCompleteAnimation));
  EXPECT_TRUE(ui->levelCompleteAnimation->isPlaying());
  t.StepSeconds(kCompleteDuration - 0.2);
  EXPECT_EQ(levelEnds, 0);
  EXPECT_EQ(CurrentName(), "LevelA");

  t.StepSeconds(0.2);
  EXPECT_EQ(levelEnds, 1);
  EXPECT_EQ(manager->PlayData().levelIndex, 1);
  EXPECT_EQ(Count("[Game Loop] Destroying previous level: LevelA"), 1);
  EXPECT_EQ(Count("[Game Loop] Starting new level cycle - PlayData.levelIndex: 1"), 1);
  EXPECT_EQ(CurrentName(), "LevelB");
  EXPECT_EQ(SavedIndex(), 1);
  EXPECT_FALSE(Shown(ui->levelCompleteAnimation));
  // The destroyed LevelA gets one more frame to leave the container; after that LevelB must be the
  // only child.
  t.StepFrames(1);
  EXPECT_EQ(container->transform().childCount(), 1);
}

TEST_F(GameLoop, TheFileKeepsTheOldIndexWhileTheCompleteOverlayShows) {
  Build();
  Current()->ForceComplete();
  // About 0.6 s after the completion the overlay is up, but the level end at 1.5 s is still ahead.
  t.StepSeconds(kCompleteDelay + 0.1);
  ASSERT_TRUE(Shown(ui->levelCompleteAnimation));
  // Closing the game now replays the same level at the next start.
  EXPECT_EQ(SavedIndex(), 0);
}

TEST_F(GameLoop, AFailureShowsTheFailedOverlayThenRebuildsTheSameLevelWithoutALevelEnd) {
  SaveIndex(1);
  Build();
  ASSERT_EQ(CurrentName(), "LevelB");
  Level* failed = Current();
  failed->ForceFailed();
  t.StepFrames(1);
  EXPECT_TRUE(Shown(ui->levelFailedAnimation));
  EXPECT_TRUE(ui->levelFailedAnimation->isPlaying());
  // A failure has no delay before its overlay, so the 2 s count from the frame above; 1.9 s later
  // the failed level must still be there.
  t.StepSeconds(kFailedDuration - 0.1);
  EXPECT_EQ(Current(), failed);

  t.StepSeconds(0.2);
  // The rebuilt level has the same name, so only the pointer shows that it is a new instance.
  EXPECT_NE(Current(), failed);
  EXPECT_EQ(CurrentName(), "LevelB");
  EXPECT_EQ(Current()->CurrentState(), State::Playing);
  EXPECT_FALSE(Shown(ui->levelFailedAnimation));
  EXPECT_EQ(levelEnds, 0);
  EXPECT_EQ(manager->PlayData().levelIndex, 1);
  EXPECT_EQ(SavedIndex(), 1);
  // One line comes from Build and one from the rebuild.
  EXPECT_EQ(Count("[Level Progress] Loading level at index 1 (Total levels: 3)"), 2);
}

TEST_F(GameLoop, TheRetryButtonRebuildsTheLevelAtTheSameIndexAtTheNextCheck) {
  SaveIndex(2);
  Build();
  Level* first = Current();
  // With the file gone, the index 2 read below can only come from a new write; without one,
  // loading would give 0 as on a first run.
  std::filesystem::remove(t.dataDir() / "ngplaydata");
  retryButton->Click();
  t.StepFrames(1);
  EXPECT_NE(Current(), first);
  EXPECT_EQ(CurrentName(), "LevelC");
  EXPECT_EQ(levelEnds, 0);
  // The retried level start writes the unchanged index again.
  EXPECT_EQ(SavedIndex(), 2);
  EXPECT_EQ(Count("[Runtime] Instantiated level from LevelTable: LevelC (Index: 2)"), 2);
  // The request is spent: the new level keeps playing.
  Level* second = Current();
  // A request that stayed set would rebuild the level again within these frames and change the
  // pointer.
  t.StepFrames(5);
  EXPECT_EQ(Current(), second);
}

// Both requests are made before the loop's next check, and the completion must win. The second
// retry comes at about 0.6 s, with the overlay up; had it been kept, LevelB would be rebuilt in
// the frames after it starts.
TEST_F(GameLoop, ACompletionSeenWithARetryWinsAndARetryDuringTheOverlayIsDropped) {
  Build();
  Current()->ForceComplete();
  manager->OnRetryButton();
  t.StepFrames(1);
  EXPECT_EQ(Count("[Level Progress] Level completed! Current index: 0"), 1);
  t.StepSeconds(kCompleteDelay + 0.1);
  manager->OnRetryButton();
  t.StepSeconds(kCompleteDuration);
  ASSERT_EQ(CurrentName(), "LevelB");
  Level* next = Current();
  t.StepFrames(3);
  EXPECT_EQ(Current(), next);
  EXPECT_EQ(levelEnds, 1);
}

TEST_F(GameLoop, CompletingTheLastEntryOfTheFirstPassWrapsToTheFirstEntry) {
  SaveIndex(2);
  Build();
  ASSERT_EQ(CurrentName(), "LevelC");
  Current()->ForceComplete();
  t.StepSeconds(kCompleteDelay + kCompleteDuration + 0.1);
  EXPECT_EQ(levelEnds, 1);
  // The stored index keeps growing and only the table lookup wraps: index 3 of 3 levels gives 3 %
  // 3 = 0, which is LevelA.
  EXPECT_EQ(manager->PlayData().levelIndex, 3);
  EXPECT_EQ(Count("[Level Progress] Loading level at index 3 (Total levels: 3)"), 1);
  EXPECT_EQ(CurrentName(), "LevelA");
}

TEST(GameLoopJustLooped, IsTrueOnlyForTheLastEntryOnTheFirstPass) {
  struct Case {
    int32_t savedIndex;
    bool justLooped;
  };
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // With 3 levels, index 2 ends the first pass. Index 5 is also a last entry, but of the second
  // pass, so it does not count. The largest int32 is included because adding one to it would
  // overflow.
  for (Case c : {Case{2, true}, Case{5, false}, Case{0, false}, Case{4, false}, Case{3, false}, Case{kMax, false}})
    EXPECT_EQ(GameManager::JustLooped(c.savedIndex, 3), c.justLooped) << c.savedIndex;
}

TEST_F(GameLoop, ACompletionAtTheLargestStoredIndexKeepsItInsteadOfWrappingBelowZero) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  SaveIndex(kMax);
  Build();
  ASSERT_EQ(CurrentName(), "LevelB");  // kMax % 3 == 1
  Current()->ForceComplete();
  t.StepSeconds(kCompleteDelay + kCompleteDuration + 0.1);
  // The level that follows is LevelB again, as the index cannot grow, so the count of level ends
  // is what shows that this was a completion and not a retry.
  EXPECT_EQ(levelEnds, 1);
  EXPECT_EQ(manager->PlayData().levelIndex, kMax);
  EXPECT_EQ(SavedIndex(), kMax);
  EXPECT_EQ(CurrentName(), "LevelB");
}

TEST_F(GameLoop, PointerActionsReachLevelContentUntilTheNextLevel) {
  Build();
  std::vector<engine::Vector3> downs;
  int ups = 0, drags = 0;
  manager->OnPointerDownAction = [&](engine::Vector3 p) { downs.push_back(p); };
  manager->OnPointerUpAction = [&](engine::Vector3) { ++ups; };
  manager->OnDragAction = [&](engine::Vector3) { ++drags; };
  manager->OnPointerDown({100, 200, 0});
  manager->OnDrag({110, 200, 0});
  manager->OnPointerUp({110, 200, 0});
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_FLOAT_EQ(downs[0].y, 200);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(drags, 1);
  // Outside record mode the hand stays hidden.
  EXPECT_FALSE(hand->object().activeSelf());

  // The retry starts a new level, which must clear all three actions, or callbacks of the old
  // level would go on receiving input. A pointer press with no action set must then pass without
  // effect.
  manager->OnRetryButton();
  t.StepFrames(1);
  EXPECT_FALSE(manager->OnPointerDownAction);
  EXPECT_FALSE(manager->OnPointerUpAction);
  EXPECT_FALSE(manager->OnDragAction);
  manager->OnPointerDown({1, 2, 0});
  EXPECT_EQ(downs.size(), 1u);
}

TEST_F(GameLoop, RecordModeHidesTheRetryButtonAndShowsTheHandAtTheFinger) {
  Build({.recordMode = true});
  // Hiding sets alpha to 0 and leaves the other channels alone: red stays 1 on the button and blue
  // stays 0.9 on the icon.
  EXPECT_FLOAT_EQ(retryImage->color().a, 0);
  EXPECT_FLOAT_EQ(retryImage->color().r, 1);
  EXPECT_FLOAT_EQ(retryIcon->color().a, 0) << "the icon on the button goes with it";
  EXPECT_FLOAT_EQ(retryIcon->color().b, 0.9f);

  manager->OnPointerDown({300, 400, 0});
  EXPECT_TRUE(hand->object().activeSelf());
  // The second sprite stands for a finger that is down and the first for one that is lifted; after
  // the lift the hand stays visible.
  EXPECT_EQ(hand->image->sprite(), hand->tapSprite2);
  EXPECT_FLOAT_EQ(hand->transform().position().x, 300);
  EXPECT_FLOAT_EQ(hand->transform().position().y, 400);
  manager->OnDrag({320, 410, 0});
  EXPECT_FLOAT_EQ(hand->transform().position().x, 320);
  manager->OnPointerUp({320, 410, 0});
  EXPECT_EQ(hand->image->sprite(), hand->tapSprite1);
  EXPECT_TRUE(hand->object().activeSelf());
}

// One table the loop cannot play, with the full list of error lines it must log. The name becomes
// part of the test's name.
struct UnusableTable {
  const char* name;
  const char* table;
  std::vector<std::string> errors;
};

// Lets GoogleTest print the case by name instead of as raw bytes.
void PrintTo(const UnusableTable& table, std::ostream* out) { *out << table.name; }

class GameLoopWithoutLevels : public GameLoop, public ::testing::WithParamInterface<UnusableTable> {};

TEST_P(GameLoopWithoutLevels, EndsTheLoopOnItsErrorLinesAndStopsTheHeadlessRunWithCodeOne) {
  Build({.table = GetParam().table});
  // The whole list is compared, so an extra error line fails the test as well as a lost one.
  EXPECT_EQ(log.Messages(LogLevel::Error), GetParam().errors);
  EXPECT_EQ(Current(), nullptr);
  EXPECT_TRUE(t.engine().quitRequested());
  EXPECT_EQ(t.engine().exitCode(), 1);
  EXPECT_EQ(log.Count(LogLevel::Exception), 0) << ::testing::PrintToString(log.Messages(LogLevel::Exception));
  // More frames must not start another cycle: the single line left by Build stays the only one.
  t.StepFrames(3);
  EXPECT_EQ(Count("[Game Loop] Starting new level cycle - PlayData.levelIndex: 0"), 1);
}

// A table that is not found gives two lines, the failed search and then the lack of levels. A
// table whose template does not load has an entry, so it reports just the failed load.
INSTANTIATE_TEST_SUITE_P(
    Tables, GameLoopWithoutLevels,
    ::testing::Values(
        UnusableTable{"Empty", "Empty", {"No levels available in LevelTable and no hierarchy level found!"}},
        UnusableTable{"Missing",
                      "",
                      {"LevelTable  が見つかりません。前バージョンのLevelTableを使用します。",
                       "No levels available in LevelTable and no hierarchy level found!"}},
        UnusableTable{"TemplateDoesNotLoad", "Broken", {"Failed to load level 0 from LevelTable"}}),
    [](const ::testing::TestParamInfo<UnusableTable>& info) { return std::string(info.param.name); });

#if NEWGAME_DEVELOPMENT
TEST_F(GameLoop, DebugArrowKeysMoveTheIndexSaveItAndRebuildTheLevel) {
  Build();
  t.engine().input().PressKey(engine::Key::RightArrow);
  t.StepFrames(1);
  EXPECT_EQ(Count("[Debug Key] Right Arrow: levelIndex 0 -> 1"), 1);
  EXPECT_EQ(CurrentName(), "LevelB");
  EXPECT_EQ(SavedIndex(), 1);

  // The key is released before each press because a key that stays down does not count as pressed
  // again. The two presses take the index from 1 to 0 and from 0 to -1, and -1 picks the last of
  // three entries, LevelC.
  for (int press = 0; press < 2; ++press) {
    t.engine().input().ReleaseKey(engine::Key::DownArrow);
    t.StepFrames(1);
    t.engine().input().PressKey(engine::Key::DownArrow);
    t.StepFrames(1);
  }
  // Below 0 the table counts back from its last entry instead of failing.
  EXPECT_EQ(Count("[Debug Key] Down Arrow: levelIndex 1 -> 0"), 1);
  EXPECT_EQ(Count("[Debug Key] Down Arrow: levelIndex 0 -> -1"), 1);
  EXPECT_EQ(CurrentName(), "LevelC");
  EXPECT_EQ(SavedIndex(), -1);
  EXPECT_EQ(log.Count(LogLevel::Exception), 0) << ::testing::PrintToString(log.Messages(LogLevel::Exception));
  EXPECT_EQ(levelEnds, 0);
}

// An index at one end of the int32 range, the key that would push it past that end, and the log
// line expected, with the same number on both sides of the arrow.
struct RangeEnd {
  const char* name;
  int32_t stored;
  engine::Key key;
  const char* line;
};

void PrintTo(const RangeEnd& end, std::ostream* out) { *out << end.name; }

class DebugKeyAtRangeEnd : public GameLoop, public ::testing::WithParamInterface<RangeEnd> {};

// One step further would overflow int32, so the key press is logged but the saved index must not
// change.
TEST_P(DebugKeyAtRangeEnd, HoldsTheIndexThereInsteadOfWrapping) {
  SaveIndex(GetParam().stored);
  Build();
  t.engine().input().PressKey(GetParam().key);
  t.StepFrames(1);
  EXPECT_EQ(Count(GetParam().line), 1);
  EXPECT_EQ(SavedIndex(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, DebugKeyAtRangeEnd,
    ::testing::Values(RangeEnd{"Largest", std::numeric_limits<int32_t>::max(), engine::Key::RightArrow,
                               "[Debug Key] Right Arrow: levelIndex 2147483647 -> 2147483647"},
                      RangeEnd{"Smallest", std::numeric_limits<int32_t>::min(), engine::Key::DownArrow,
                               "[Debug Key] Down Arrow: levelIndex -2147483648 -> -2147483648"}),
    [](const ::testing::TestParamInfo<RangeEnd>& info) { return std::string(info.param.name); });

TEST_F(GameLoop, DebugKeysChangeTimeScaleAndEndTheLevel) {
  Build();
  auto& input = t.engine().input();
  // Shift works while it is held, 3 and then back to 1. Space is a switch: one press stops time at
  // 0, and after a release the next press restores 1, which also shows that keys are still read
  // while time stands still.
  input.PressKey(engine::Key::LeftShift);
  t.StepFrames(1);
  EXPECT_FLOAT_EQ(t.engine().time().timeScale, 3);
  input.ReleaseKey(engine::Key::LeftShift);
  t.StepFrames(1);
  EXPECT_FLOAT_EQ(t.engine().time().timeScale, 1);

  input.PressKey(engine::Key::Space);
  t.StepFrames(1);
  EXPECT_FLOAT_EQ(t.engine().time().timeScale, 0);
  input.ReleaseKey(engine::Key::Space);
  t.StepFrames(1);
  input.PressKey(engine::Key::Space);
  t.StepFrames(1);
  EXPECT_FLOAT_EQ(t.engine().time().timeScale, 1);

  // Only the first key pressed in a frame acts: Left Arrow holds back F.
  Level* level = Current();
  input.PressKey(engine::Key::LeftArrow);
  input.PressKey(engine::Key::F);
  t.StepFrames(1);
  EXPECT_NE(Current(), level);
  EXPECT_EQ(Count("[Level Progress] Level completed! Current index: 0"), 0);
  EXPECT_FALSE(Shown(ui->levelFailedAnimation));

  // F has been down since the frame where Left Arrow won, so it needs a release before it can
  // count as a new press.
  input.ReleaseKey(engine::Key::F);
  t.StepFrames(1);
  input.PressKey(engine::Key::F);
  t.StepFrames(2);
  EXPECT_TRUE(Shown(ui->levelFailedAnimation));
  // Waits out the failed overlay. The level is then rebuilt at index 0, so C completes that index
  // for the first time.
  t.StepSeconds(kFailedDuration + 0.1);
  input.PressKey(engine::Key::C);
  t.StepFrames(2);
  EXPECT_EQ(Count("[Level Progress] Level completed! Current index: 0"), 1);
}
#endif

TEST(MainEntry, FixesFrameRateAndTouchModeAndFitsTheCanvasToATallScreen) {
  QuietLog log;
  TestEngine t{1.0 / 60, loop_tests::ResourceRoot()};
  // Set to another value first, so that the 60 found below must have been written by Main.
  t.engine().application().targetFrameRate = 30;
  t.engine().scene().BeginBatch();
  auto& scaler = t.scene().CreateObject("Canvas").AddComponent<engine::CanvasScaler>();
  auto& manager = t.scene().CreateObject("GameManager").AddComponent<GameManager>();
  auto& main = t.scene().CreateObject("Main").AddComponent<NewGame::Main>();
  main.gameManager = manager;
  main.canvasScaler = scaler;
  t.engine().scene().EndBatch();
  t.StepFrames(1);
  EXPECT_EQ(t.engine().application().targetFrameRate, 60);
  EXPECT_FALSE(t.engine().application().multiTouchEnabled);
  EXPECT_FLOAT_EQ(scaler.matchWidthOrHeight(), 0);
  EXPECT_EQ(&NewGame::Main::GameManager(), &manager);
  // The loop meets the missing settings first and stops on the engine's null-reference error.
  EXPECT_THROW(NewGame::Main::GameSettings(), engine::NullReferenceError);
  // The loop's own error is the one logged; the throw above was caught by the test and adds no
  // line.
  EXPECT_EQ(log.Count(LogLevel::Exception), 1);
  EXPECT_TRUE(t.engine().quitRequested());
}

}  // namespace
