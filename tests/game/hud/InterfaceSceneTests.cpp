/*
 * Loads the game's main scene in a test engine and drives it as a player would, by pointer, keys,
 * buttons and forced level endings, then reads the canvas objects by path. The InterfaceScene
 * fixture does the loading and the lookups; InterfaceShapes repeats the layout check at several
 * screen sizes, and EnemyMarker places enemies at chosen screen points with the camera held still.
 * A retry replaces the level and Restart is followed by a new Load, so pointers into the scene are
 * looked up again after either. Coins and the mute setting are kept in the preferences, which
 * outlast a restart.
 */
#include "engine/audio/AudioSource.h"
#include "engine/camera/CameraRig.h"
#include "engine/core/FileIO.h"
#include "engine/input/Joystick.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "game/combat/EnemyManager.h"
#include "game/combat/Enemy_Cavalry.h"
#include "game/combat/Player.h"
#include "game/effects/SoundControl.h"
#include "game/hud/LevelHud.h"
#include "game/loop/CoinBank.h"
#include "game/loop/GameManager.h"
#include "game/loop/Level.h"
#include "game/loop/Main.h"
#include "game/ui/TutorialHint.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using engine::LogLevel;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

/// The game's own main scene as a player meets it: what the interface shows and keeps.
class InterfaceScene : public ::testing::Test {
 protected:
  void SetUp() override { Load(); }
  void Load() {
    ASSERT_TRUE(t.engine().LoadScene("Scenes/Main"));
    t.StepFrames(2);
  }
  NewGame::Level* CurrentLevel() {
    // After a retry the old level can still be in the scene, waiting to be destroyed, next to its
    // replacement; it is passed over. Null when no other level is found.
    for (NewGame::Level* level : t.scene().FindAll<NewGame::Level>())
      if (!level->object().destroyPending()) return level;
    return nullptr;
  }
  engine::SceneObject& Find(const std::string& path) {
    engine::SceneObject* object = t.scene().Find(path);
    // Thrown rather than returned as null, so that a wrong or renamed path fails the test with
    // that path in the message instead of a crash at the caller's dereference.
    if (!object) throw std::runtime_error("no object " + path);
    return *object;
  }
  std::string TextOf(const std::string& path) { return Find(path).GetComponent<engine::Text>()->text(); }
  std::vector<unsigned char> ProgressBytes() {
    // A file that cannot be read gives no bytes, and two empty results would compare equal, so a
    // caller must first check that its starting bytes are not empty.
    return engine::ReadFileBytes(t.dataDir() / "ngplaydata").value_or(std::vector<unsigned char>{});
  }

  QuietLog log;
  TestEngine t;
};

TEST_F(InterfaceScene, PlayShowsTheLevelNumberTheEnemiesLeftAndTheRidersHealthBar) {
  EXPECT_EQ(TextOf("Canvas/LevelText"), "LEVEL 1");
  auto* enemies = CurrentLevel()->object().GetComponentInChildren<NewGame::EnemyManager>();
  ASSERT_NE(enemies, nullptr);
  const size_t count = enemies->enemies.size();
  ASSERT_GT(count, 0u);
  EXPECT_EQ(TextOf("Canvas/EnemiesText"), std::to_string(count) + (count == 1 ? " ENEMY LEFT" : " ENEMIES LEFT"));
  EXPECT_TRUE(Find("Canvas/HealthBar").activeSelf());
  // A full bar at the start: the fill spans the frame.
  auto& fill = engine::EnsureRectTransform(Find("Canvas/HealthBar/Fill"));
  EXPECT_FLOAT_EQ(fill.anchorMax().x, 1);

  for (auto& enemy : enemies->enemies) enemy->TakeDamage(100000);
  t.StepFrames(3);
  EXPECT_FALSE(Find("Canvas/EnemiesText").activeSelf()) << "no count once none is left";
}

TEST_F(InterfaceScene, ACompletedLevelPaysItsCoinsWhichSurviveARestartAndLeaveTheProgressFileAlone) {
  const auto progressBefore = ProgressBytes();
  ASSERT_FALSE(progressBefore.empty());
  auto* enemies = CurrentLevel()->object().GetComponentInChildren<NewGame::EnemyManager>();
  // Worked out from the enemy count before the level ends, through the bank's own function, so the
  // test holds whatever number of enemies the first level has.
  const int reward = NewGame::CoinBank::RewardFor(static_cast<int>(enemies->enemies.size()));
  EXPECT_GT(NewGame::CoinBank::RewardFor(6), NewGame::CoinBank::RewardFor(1)) << "more enemies, more coins";

  CurrentLevel()->ForceComplete();
  t.StepSeconds(1.1);  // the level-complete delay
  ASSERT_TRUE(Find("Canvas/LevelComplete").activeSelf());
  EXPECT_FALSE(Find("Canvas/HealthBar").activeSelf()) << "the overlay has the screen";
  EXPECT_EQ(NewGame::CoinBank::Total(t.engine().preferences()), reward);
  EXPECT_EQ(TextOf("Canvas/LevelComplete/Reward"), "+" + std::to_string(reward));
  // The total is already paid above; only the counter on screen needs this time to climb to it.
  t.StepSeconds(1.5);
  EXPECT_EQ(TextOf("Canvas/Coins/Count"), std::to_string(reward)) << "counted up into the counter";
  EXPECT_EQ(ProgressBytes(), progressBefore);

  // Closed before the next level starts: the coins are kept, the level is played again.
  t.Restart();
  EXPECT_EQ(NewGame::CoinBank::Total(t.engine().preferences()), reward);
  Load();
  EXPECT_EQ(TextOf("Canvas/Coins/Count"), std::to_string(reward));
  // Completing the level paid its coins but did not by itself store a step to the next one, so
  // index 0 is loaded again.
  EXPECT_EQ(NewGame::Main::GameManager().PlayData().levelIndex, 0);
  EXPECT_EQ(ProgressBytes(), progressBefore);
}

TEST(CoinBank, ADamagedOrNegativeEntryCountsAsNoCoinsAndTheTotalNeverOverflows) {
  TestEngine t;
  auto& prefs = t.engine().preferences();
  prefs.SetString(NewGame::CoinBank::kKey, "lots");
  EXPECT_EQ(NewGame::CoinBank::Total(prefs), 0);
  prefs.SetInt(NewGame::CoinBank::kKey, -40);
  EXPECT_EQ(NewGame::CoinBank::Total(prefs), 0);
  // The stored -40 counts as 0 before the addition, so 15 is the result and not -25.
  EXPECT_EQ(NewGame::CoinBank::Add(prefs, 15), 15);
  prefs.SetInt(NewGame::CoinBank::kKey, 2147483600);
  // Only 47 more coins fit between 2147483600 and the largest 32-bit int. Adding 1000 would pass
  // it, and signed overflow is undefined, so the total has to stop at the limit instead.
  EXPECT_EQ(NewGame::CoinBank::Add(prefs, 1000), 2147483647);
}

TEST_F(InterfaceScene, TheFailedOverlaysRetryButtonRebuildsTheLevelAtOnce) {
  // Kept for its address alone, to be compared with the level found later; it must not be
  // dereferenced once the retry has replaced the level.
  NewGame::Level* failed = CurrentLevel();
  failed->ForceFailed();
  t.StepFrames(2);
  ASSERT_TRUE(Find("Canvas/LevelFailed").activeSelf());
  EXPECT_EQ(TextOf("Canvas/LevelFailed/Banner/Title"), "LEVEL FAILED");
  Find("Canvas/LevelFailed/Retry").GetComponent<engine::Button>()->Click();
  t.StepFrames(2);
  EXPECT_NE(CurrentLevel(), failed) << "well before the 2 s failed wait";
  EXPECT_FALSE(Find("Canvas/LevelFailed").activeSelf());
}

TEST_F(InterfaceScene, WithoutATapTheFailedOverlayStillRetriesAfterItsWait) {
  NewGame::Level* failed = CurrentLevel();
  failed->ForceFailed();
  // 1.8 s and then 0.4 s more bracket the 2 s wait: still the same level at 1.8 s, a new one by
  // 2.2 s.
  t.StepSeconds(1.8);
  EXPECT_EQ(CurrentLevel(), failed);
  t.StepSeconds(0.4);
  EXPECT_NE(CurrentLevel(), failed);
}

TEST_F(InterfaceScene, TheHandDragsOnTheFirstLevelUntilTheFirstTouch) {
  EXPECT_TRUE(Find("Canvas/Hand").activeSelf());
  EXPECT_TRUE(Find("Canvas/Hint").activeSelf());
  EXPECT_EQ(TextOf("Canvas/Hint"), "Drag to ride, circle to swing");
  const float x = Find("Canvas/Hand").transform().position().x;
  t.StepSeconds(0.5);
  EXPECT_NE(Find("Canvas/Hand").transform().position().x, x) << "the drag loop moves it";

  t.engine().input().PushPointer({0, engine::PointerEvent::Phase::Down, {540, 400}});
  t.StepFrames(1);
  EXPECT_FALSE(Find("Canvas/Hand").activeSelf());
  EXPECT_FALSE(Find("Canvas/Hint").activeSelf());
  // Never again in this run, not even on the same level after a retry.
  NewGame::Main::GameManager().OnRetryButton();
  t.StepFrames(3);
  EXPECT_FALSE(Find("Canvas/Hand").activeSelf());
}

TEST(InterfaceSceneHand, AKeyOrAStickMovedByOtherMeansEndsTheHandButTheSpeedKeyDoesNot) {
  struct Case {
    const char* action;
    std::function<void(TestEngine&)> act;
    bool handStays;
  };
  const Case cases[] = {
      {"a key", [](TestEngine& t) { t.engine().input().PressKey(engine::Key::W); }, false},
      {"the stick set by the bot",
       [](TestEngine& t) { engine::Deref(t.scene().FindFirst<engine::Joystick>()).SetValues(0.6f, 0); }, false},
      {"the speed key", [](TestEngine& t) { t.engine().input().PressKey(engine::Key::LeftShift); }, true},
  };
  for (const Case& c : cases) {
    // Every case gets an engine of its own. The hand stays gone for the rest of a run, so with a
    // shared one the first case would decide the others.
    QuietLog log;
    TestEngine t;
    ASSERT_TRUE(t.engine().LoadScene("Scenes/Main"));
    t.StepFrames(2);
    engine::SceneObject& hand = engine::Deref(t.scene().Find("Canvas/Hand"));
    ASSERT_TRUE(hand.activeSelf()) << c.action;
    c.act(t);
    t.StepFrames(2);
    EXPECT_EQ(hand.activeSelf(), c.handStays) << c.action;
  }
}

TEST_F(InterfaceScene, APressInTheLowerScreenSteersAndStillReachesThePointerRelay) {
  std::vector<engine::Vector3> downs;
  NewGame::Main::GameManager().OnPointerDownAction = [&](engine::Vector3 p) { downs.push_back(p); };
  auto* stick = t.scene().FindFirst<engine::Joystick>();
  ASSERT_NE(stick, nullptr);
  auto& input = t.engine().input();
  // Press and move go in separate frames, so the stick sees the press at x = 800 before the
  // pointer goes 200 to the left.
  input.PushPointer({0, engine::PointerEvent::Phase::Down, {800, 300}});
  t.StepFrames(1);
  input.PushPointer({0, engine::PointerEvent::Phase::Move, {800 - 200, 300}});
  t.StepFrames(1);
  EXPECT_LT(stick->Horizontal(), -0.5f);
  EXPECT_EQ(downs.size(), 1u);
}

TEST_F(InterfaceScene, MusicPlaysThroughoutAndEachOverlayAndButtonHasItsSound) {
  auto playing = [&](const char* name) {
    return Find(std::string("SoundControl/") + name).GetComponent<engine::AudioSource>()->isPlaying();
  };
  EXPECT_TRUE(playing("Music"));
  EXPECT_FALSE(playing("Click"));
  Find("Canvas/RetryButton").GetComponent<engine::Button>()->Click();
  EXPECT_TRUE(playing("Click"));
  t.StepFrames(2);

  CurrentLevel()->ForceFailed();
  t.StepFrames(2);
  EXPECT_TRUE(playing("LevelFailed"));
  EXPECT_FALSE(playing("LevelComplete"));
  // Longer than the 2 s failed wait, so ForceComplete is called on the rebuilt level and not on
  // the failed one.
  t.StepSeconds(2.5);
  CurrentLevel()->ForceComplete();
  t.StepSeconds(1.1);
  EXPECT_TRUE(playing("LevelComplete"));
  EXPECT_TRUE(playing("Music"));
}

TEST_F(InterfaceScene, PausingShowsThePausedLayerAndHoldsTheGame) {
  EXPECT_FALSE(Find("Canvas/Paused").activeSelf());
  t.engine().SetPaused(true);
  // Checked with no frame stepped in between: the call to SetPaused itself has to show the layer.
  EXPECT_TRUE(Find("Canvas/Paused").activeSelf());
  const double time = t.engine().time().time;
  t.StepSeconds(1);
  // An exact comparison of doubles is right here, since a held clock keeps the very same value.
  EXPECT_EQ(t.engine().time().time, time);
  t.engine().SetPaused(false);
  EXPECT_FALSE(Find("Canvas/Paused").activeSelf());
}

TEST_F(InterfaceScene, MuteIsToggledByTheKeyAndTheButtonAndKeptInThePreferences) {
  auto* sound = t.scene().FindFirst<NewGame::SoundControl>();
  ASSERT_NE(sound, nullptr);
  ASSERT_FALSE(sound->Muted());
  t.engine().input().PressKey(engine::Key::M);
  t.StepFrames(1);
  EXPECT_TRUE(sound->Muted());
  auto* icon = Find("Canvas/MuteButton/Icon").GetComponent<engine::Image>();
  ASSERT_NE(icon->sprite(), nullptr);
  EXPECT_EQ(icon->sprite()->path(), "Sprites/SpeakerMuted");

  t.Restart();
  Load();
  // The pointer from before the restart belongs to the old scene and must be fetched again.
  sound = t.scene().FindFirst<NewGame::SoundControl>();
  EXPECT_TRUE(sound->Muted());
  Find("Canvas/MuteButton").GetComponent<engine::Button>()->Click();
  EXPECT_FALSE(sound->Muted());
  // The default of -1 tells a stored 0 from a missing entry, so unmuting must write the key and
  // not merely leave it out.
  EXPECT_EQ(t.engine().preferences().GetInt(NewGame::SoundControl::kMutedKey, -1), 0);
}

struct ShapeCase {
  const char* name;
  int width, height;
  // gtest prints parameters through this, so a failure names the screen instead of dumping the
  // struct's bytes.
  friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

class InterfaceShapes : public InterfaceScene, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(InterfaceShapes, EveryElementStaysOnScreenAndTheTopBarDoesNotOverlap) {
  const ShapeCase c = GetParam();
  t.engine().screen().width = c.width;
  t.engine().screen().height = c.height;
  t.StepFrames(2);
  // Show every overlay at once, so their parts are measured too.
  for (const char* overlay : {"Canvas/LevelComplete", "Canvas/LevelFailed", "Canvas/Paused", "Canvas/Hint"})
    Find(overlay).SetActive(true);
  t.StepFrames(1);
  const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
  const float slack = 0.5f;
  auto* canvas = Find("Canvas").GetComponent<engine::Canvas>();
  for (engine::Graphic* graphic : canvas->object().GetComponentsInChildren<engine::Graphic>()) {
    const std::string& name = graphic->object().name();
    // The hand moves with its drag and the bar with the rider; both are checked by their owners.
    if (name == "Hand" || name == "HealthBar" || name == "Fill" || name == "FlyingCoin") continue;
    for (const auto& p : graphic->rectTransform().GetWorldCorners()) {
      EXPECT_GE(p.x, -slack) << name;
      EXPECT_LE(p.x, w + slack) << name;
      EXPECT_GE(p.y, -slack) << name;
      EXPECT_LE(p.y, h + slack) << name;
    }
  }
  auto box = [&](const char* path) { return engine::EnsureRectTransform(Find(path)).GetWorldCorners(); };
  // Corners run clockwise from the bottom left: 0 bottom left, 1 top left, 2 top right. Below,
  // [2].x is thus a right edge and [0].x a left one, and the checks fix the order retry, mute,
  // level, coins with no overlap between neighbours. [1].y - [0].y is the height: on Phone921 the
  // level line must be at least 0.05 * 720 = 36 high.
  const auto retry = box("Canvas/RetryButton"), mute = box("Canvas/MuteButton"), level = box("Canvas/LevelText"),
             coins = box("Canvas/Coins");
  EXPECT_LT(retry[2].x, mute[0].x);
  EXPECT_LT(mute[2].x, level[0].x);
  EXPECT_LT(level[2].x, coins[0].x);
  // The level number keeps a readable size: its line is at least 5 % of the screen's shorter side.
  EXPECT_GE(level[1].y - level[0].y, 0.05f * std::min(w, h));
}

// The last argument makes the test names from the case names, which gtest requires to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Screens, InterfaceShapes,
                         ::testing::Values(ShapeCase{"Phone921", 720, 1680}, ShapeCase{"Phone916", 1080, 1920},
                                           ShapeCase{"Tablet34", 1536, 2048}, ShapeCase{"Landscape43", 1600, 1200},
                                           ShapeCase{"Small", 360, 640}, ShapeCase{"Large", 2160, 3840}),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

}  // namespace

// The bar is placed from the rider's body, not from the goal the horse is pulled towards, which
// runs ahead of it at a gallop and swings wide on a turn; it clears the helmet, seen from above;
// and it is placed after the camera has moved in the frame.
TEST_F(InterfaceScene, TheHealthBarStaysJustAboveTheRidersHeadWhileItGallopsAndTurns) {
  auto* stick = t.scene().FindFirst<engine::Joystick>();
  ASSERT_NE(stick, nullptr);
  auto* player = CurrentLevel()->object().GetComponentInChildren<NewGame::Player>();
  ASSERT_NE(player, nullptr);
  const engine::RigidBody& body = engine::Deref(player->TargetRigidbodies().at(0).get());
  const engine::Transform& head = engine::Deref(body.object().transform().Find("Head"));
  engine::SceneObject& bar = Find("Canvas/HealthBar");
  const engine::Screen& screen = t.engine().screen();
  // stick x, stick y, seconds: a gallop straight on, then a hard turn each way
  const float legs[][3] = {{0, 1, 1.5f}, {1, 0, 1.0f}, {-1, 0.3f, 1.0f}};
  int shown = 0;
  for (const auto& leg : legs) {
    stick->SetValues(leg[0], leg[1]);
    for (int frame = 0; frame < static_cast<int>(leg[2] * 60); ++frame) {
      t.StepFrames(1);
      if (!bar.activeSelf()) continue;
      ++shown;
      // Camera, head and bar are all read after the frame has finished, so the bar is compared
      // with the view the player gets.
      const engine::Camera& camera = engine::Deref(engine::Camera::main(t.scene()));
      const engine::Vector3 helmet = camera.WorldToScreenPoint(head.position() + engine::Vector3{0, 0.25f, 0});
      const engine::Vector3 at = bar.transform().position();
      SCOPED_TRACE(testing::Message() << "stick " << leg[0] << ", " << leg[1] << ", frame " << frame);
      // The helmet gets a margin of 5 % of the width, as the bar is placed from the body and not
      // from the head; against the body the margin is 1 pixel.
      EXPECT_NEAR(at.x, helmet.x, 0.05f * screen.width) << "beside the rider";
      // Straight above the body as the camera is drawn, not where the camera was before it moved.
      EXPECT_NEAR(at.x, camera.WorldToScreenPoint(body.transform().position()).x, 1.0f) << "lagging the camera";
      EXPECT_GT(at.y, helmet.y) << "on the helmet";
      EXPECT_LT(at.y - helmet.y, 0.08f * screen.height) << "floating off the rider";
    }
  }
  // The legs run 90 + 60 + 60 = 210 frames, so the bar may be hidden in at most 9 of them. Without
  // this check a bar that never showed would pass, as frames without it are skipped.
  EXPECT_GT(shown, 200) << "the bar shows while the rider lives";
}

/// One living enemy, moved to where the camera shows a given screen point (shares of the width and
/// height, outside 0..1 for off screen) at the rider's depth.
class EnemyMarker : public InterfaceScene {
 protected:
  void SetUp() override {
    InterfaceScene::SetUp();
    player = CurrentLevel()->object().GetComponentInChildren<NewGame::Player>();
    manager = CurrentLevel()->object().GetComponentInChildren<NewGame::EnemyManager>();
    ASSERT_TRUE(player && manager);
    ASSERT_GE(manager->enemies.size(), 2u);
    marker = &Find("Canvas/EnemyMarker");
    // The camera holds still, so an enemy stays where it is put on the screen.
    for (auto* rig : t.scene().FindAll<engine::CameraRig>()) rig->SetEnabled(false);
  }
  static engine::Vector3 Seen(const NewGame::FighterBase& fighter) {
    return engine::Deref(fighter.TargetRigidbodies().at(0).get()).transform().position();
  }
  const engine::Camera& Camera() { return engine::Deref(engine::Camera::main(t.scene())); }
  engine::Vector3 OnScreen(engine::Vector3 world) { return Camera().WorldToScreenPoint(world); }
  /// Keeps `keep` enemies alive, the rest fall.
  void LeaveAlive(size_t keep) {
    // The first keep enemies in the list survive, so a caller can go on using the indices below
    // keep.
    for (size_t i = keep; i < manager->enemies.size(); ++i) manager->enemies[i]->TakeDamage(100000);
    t.StepFrames(2);
  }
  void MoveEnemy(NewGame::EnemyBase& enemy, float across, float up) {
    const engine::Screen& screen = t.engine().screen();
    // ScreenToWorldPoint needs a depth as well as a pixel. The rider's is used, which puts the
    // enemy at the same depth from the camera as the rider; on a screen 1000 wide, across = -0.4
    // asks for x = -400 at that depth.
    const float depth = OnScreen(Seen(*player)).z;
    const engine::Vector3 to = Camera().ScreenToWorldPoint({across * screen.width, up * screen.height, depth});
    const engine::Vector3 by = to - Seen(enemy);
    // All bodies shift by the same offset, so the enemy keeps its pose; moving just one would pull
    // it apart from the others.
    for (auto* body : enemy.object().GetComponentsInChildren<engine::RigidBody>())
      body->SetPosition(body->transform().position() + by);
    // A rider's anchor would put it back in formation.
    if (auto* rider = dynamic_cast<NewGame::Enemy_Cavalry*>(&enemy))
      if (auto* anchor = rider->PositionAnchor()) anchor->transform().SetPosition(anchor->transform().position() + by);
    t.StepFrames(1);
  }

  NewGame::Player* player = nullptr;
  NewGame::EnemyManager* manager = nullptr;
  engine::SceneObject* marker = nullptr;
};

struct MarkerCase {
  const char* name;
  // 0 to 1 is on the screen, left to right and bottom to top.
  float across, up;  // where the enemy is put, in shares of the screen
  char edge;         // the edge the marker must sit on: L, R, T or B
};

std::ostream& operator<<(std::ostream& os, const MarkerCase& c) { return os << c.name; }

class EnemyMarkerEdges : public EnemyMarker, public testing::WithParamInterface<MarkerCase> {};

TEST_P(EnemyMarkerEdges, PointsFromTheRiderAtTheEnemyFromTheEdgeItLiesBeyond) {
  const MarkerCase& c = GetParam();
  LeaveAlive(1);
  NewGame::EnemyBase& enemy = *manager->enemies[0];
  MoveEnemy(enemy, c.across, c.up);
  const engine::Screen& screen = t.engine().screen();
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  const engine::Vector3 rider = OnScreen(Seen(*player)), foe = OnScreen(Seen(enemy));
  ASSERT_FALSE(foe.x >= 0 && foe.x <= w && foe.y >= 0 && foe.y <= h) << "the enemy must be off screen";
  ASSERT_TRUE(marker->activeSelf());

  const engine::Vector3 at = marker->transform().position();
  const engine::Vector2 toFoe = engine::Vector2{foe.x - rider.x, foe.y - rider.y}.normalized();
  // The marker's picture points along its own x axis, so turning that axis by its rotation gives
  // the direction shown.
  const engine::Vector3 pointing = marker->transform().rotation() * engine::Vector3::right();
  // Both are unit vectors, so the product is the cosine of the angle between them: 0.995 allows
  // about 5.7 degrees.
  EXPECT_GT(pointing.x * toFoe.x + pointing.y * toFoe.y, 0.995f) << "turned towards the enemy";
  EXPECT_NEAR(pointing.z, 0, 1e-4f) << "turned in the screen's plane only";
  // On the line from the rider to the enemy, and ahead of the rider.
  const engine::Vector2 toMarker{at.x - rider.x, at.y - rider.y};
  // With toFoe of length 1 this cross product is the marker's distance from the line in pixels. It
  // is 0 on the far side of the rider too, which the dot product after it rules out.
  EXPECT_NEAR(toMarker.x * toFoe.y - toMarker.y * toFoe.x, 0, 0.01f * h) << "off the line to the enemy";
  EXPECT_GT(toMarker.x * toFoe.x + toMarker.y * toFoe.y, 0);

  // Inside the screen, near the edge it points through, and clear of the top bar.
  EXPECT_TRUE(at.x > 0 && at.x < w && at.y > 0 && at.y < 0.87f * h) << at.x << ", " << at.y;
  // 7 % of the height serves for the sides as well as the bottom. The top is looser: the marker
  // stays under the bar, so it must lie between 0.8 and 0.87 of the height.
  const float near = 0.07f * h;
  switch (c.edge) {
    case 'L': EXPECT_LT(at.x, near); break;
    case 'R': EXPECT_GT(at.x, w - near); break;
    case 'B': EXPECT_LT(at.y, near); break;
    case 'T': EXPECT_GT(at.y, 0.8f * h); break;
  }
}

// The last two lie beyond two edges at once: the marker belongs on the one the line from the rider
// crosses first, the left for (-1.5, -0.2) and the top for (1.2, 1.6).
INSTANTIATE_TEST_SUITE_P(
    EnemyMarker, EnemyMarkerEdges,
    testing::Values(MarkerCase{"Left", -0.4f, 0.5f, 'L'}, MarkerCase{"Right", 1.4f, 0.45f, 'R'},
                    MarkerCase{"Ahead", 0.5f, 1.3f, 'T'}, MarkerCase{"Behind", 0.55f, -0.3f, 'B'},
                    MarkerCase{"FarBehindLeft", -1.5f, -0.2f, 'L'}, MarkerCase{"AheadRight", 1.2f, 1.6f, 'T'}),
    [](const testing::TestParamInfo<MarkerCase>& info) { return std::string(info.param.name); });

TEST_F(EnemyMarker, PointsAtTheNearestOfTheEnemiesOffScreenAndHidesWhenAllAreInView) {
  LeaveAlive(2);
  NewGame::EnemyBase& first = *manager->enemies[0];
  NewGame::EnemyBase& second = *manager->enemies[1];
  auto pointsRight = [&] { return (marker->transform().rotation() * engine::Vector3::right()).x > 0.9f; };
  auto pointsLeft = [&] { return (marker->transform().rotation() * engine::Vector3::right()).x < -0.9f; };

  // Measured from the middle of the screen, first is 0.8 widths away and second 1.3; after the
  // next pair of moves it is 1.5 against 0.75, so the marker has to change sides.
  MoveEnemy(first, -0.3f, 0.4f);
  MoveEnemy(second, 1.8f, 0.4f);
  ASSERT_TRUE(marker->activeSelf());
  EXPECT_TRUE(pointsLeft()) << "the nearer enemy is off the left";
  MoveEnemy(first, -1.0f, 0.4f);
  MoveEnemy(second, 1.25f, 0.4f);
  ASSERT_TRUE(marker->activeSelf());
  EXPECT_TRUE(pointsRight()) << "now the nearer one is off the right";

  // One in view, one off screen: the marker still shows the one out of view.
  MoveEnemy(second, 0.5f, 0.7f);
  ASSERT_TRUE(marker->activeSelf());
  EXPECT_TRUE(pointsLeft());
  MoveEnemy(first, -0.2f, 0.6f);
  MoveEnemy(first, 0.3f, 0.6f);
  EXPECT_FALSE(marker->activeSelf()) << "every enemy is in view";

  // Off screen again, but an overlay has the screen.
  MoveEnemy(first, -0.5f, 0.5f);
  ASSERT_TRUE(marker->activeSelf());
  t.engine().SetPaused(true);
  t.StepFrames(1);
  EXPECT_FALSE(marker->activeSelf()) << "hidden under the paused layer";
  t.engine().SetPaused(false);
  t.StepFrames(1);
  EXPECT_TRUE(marker->activeSelf());
  // An enemy off screen that falls is no longer pointed at.
  first.TakeDamage(100000);
  // The other enemy was put in view above, so nothing is left to point at.
  t.StepFrames(2);
  EXPECT_FALSE(marker->activeSelf()) << "the fallen are not pointed at";

  CurrentLevel()->ForceComplete();
  t.StepSeconds(1.1);  // the level-complete delay
  ASSERT_TRUE(Find("Canvas/LevelComplete").activeSelf());
  // The second enemy is alive and off screen, so the overlay has to be what hides the marker.
  MoveEnemy(second, 1.5f, 0.5f);
  EXPECT_FALSE(marker->activeSelf()) << "hidden on the level-complete overlay";
}
