/*
 * Exercises tweens and sequences on a real scene, measuring where a transform stands after a known
 * amount of time. Time comes in three ways: Advance on a tween or sequence takes seconds directly,
 * Advance on the tween system moves the tweens it runs, and StepFrames runs whole engine frames of
 * 1/60 s. Where a sum of steps should land exactly on an end, the tests go slightly past it, so
 * that rounding cannot leave the tween unfinished. Each test builds its own TweenScene, so no
 * tween or position carries over.
 */
#include "engine/tween/Tween.h"

#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Vector3;
using testing_support::TestEngine;

namespace {

// Member order matters: the two references are taken from the engine, so it has to be constructed
// first.
struct TweenScene {
  TestEngine t;
  engine::SceneObject& object = t.scene().CreateObject("Target");
  engine::Transform& transform = object.transform();
};

// The first callback sits at time 0, so a single frame runs it. Frames 1 to 30 make 0.5 s, and the
// further 31 make 61 frames or about 1.017 s, just inside the second loop.
TEST(Tween, SequenceRunsCallbacksAtTheirTimesAndRestartsEndlessLoopsFromTheStart) {
  TweenScene s;
  std::vector<std::string> log;
  auto sequence = engine::Tweens::NewSequence(s.t.scene());
  sequence->AppendCallback([&] { log.push_back("a"); })
      .AppendInterval(0.5f)
      .AppendCallback([&] { log.push_back("b"); })
      .AppendInterval(0.5f);
  sequence->SetLoops(-1);

  s.t.StepFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  s.t.StepFrames(29);  // 0.5 s: the second callback is due
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  s.t.StepFrames(31);  // past 1.0 s: the loop starts again with its first callback
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
  // One pass has ended although the sequence is still active, because a loop count of -1 has no
  // last loop.
  EXPECT_EQ(sequence->completedLoops(), 1);
  EXPECT_TRUE(sequence->active());
}

TEST(Tween, ATweenAppendedToASequencePlaysInItsTurnDrivenByTheSequence) {
  TweenScene s;
  int arrived = 0;
  auto sequence = engine::Tweens::NewSequence(s.t.scene());
  sequence->AppendInterval(0.5f)
      .Append(engine::Tweens::MovePosition(s.transform, {4, 0, 0}, 1.0f))
      .AppendCallback([&] { ++arrived; });
  // The appended move adds its whole length: 0.5 s of waiting plus 1 s of moving.
  EXPECT_FLOAT_EQ(sequence->duration(), 1.5f);
  sequence->Advance(0.4f);
  EXPECT_FLOAT_EQ(s.transform.position().x, 0);
  // The sequence is now at 0.4 + 0.6 = 1.0 s, which is 0.5 s into a move of 4 units in 1 s, so x
  // is 2.
  sequence->Advance(0.6f);  // halfway through the move
  EXPECT_NEAR(s.transform.position().x, 2, 1e-5f);
  EXPECT_EQ(arrived, 0);
  s.t.StepFrames(3);  // the tween system no longer advances the appended move on its own
  // Three frames at 4 units a second add 0.2, giving 2.2. Were the move also advanced on its own,
  // it would gain twice that and reach 2.4.
  EXPECT_NEAR(s.transform.position().x, 2 + 4 * 3 / 60.0f, 1e-4f);
  // This overshoots the 1.5 s end. The move must stop exactly on its target, and the callback
  // behind it must still run, once.
  sequence->Advance(1);
  EXPECT_FLOAT_EQ(s.transform.position().x, 4);
  EXPECT_EQ(arrived, 1);
}

TEST(Tween, KillStopsWithoutTheCompletionCallbackAndCompleteRunsIt) {
  TweenScene s;
  int killedCompletions = 0, completedCompletions = 0;
  auto killed = engine::Tweens::MovePosition(s.transform, {10, 0, 0}, 1.0f);
  killed->OnComplete([&] { ++killedCompletions; });
  // Half of the one-second move, so the kill lands while it is under way.
  s.t.StepFrames(30);
  killed->Kill();
  float where = s.transform.position().x;
  // Long enough for the move to have finished had it survived, so an unchanged position shows that
  // nothing drives the transform any more.
  s.t.StepFrames(60);
  EXPECT_EQ(killedCompletions, 0);
  EXPECT_FLOAT_EQ(s.transform.position().x, where);
  EXPECT_FALSE(killed->active());

  auto completed = engine::Tweens::MovePosition(s.transform, {-4, 0, 0}, 1.0f);
  completed->OnComplete([&] { ++completedCompletions; });
  // No time passes here: Complete itself puts the transform on its end value and runs the
  // callback. The second call finds the tween finished and must not run it again.
  completed->Complete();
  completed->Complete();
  EXPECT_EQ(completedCompletions, 1);
  EXPECT_FLOAT_EQ(s.transform.position().x, -4);
}

TEST(Tween, EasesShapeAMoveBetweenItsEnds) {
  struct Case {
    engine::Ease ease;
    float atHalf, atQuarter;
  };
  // The expected fractions follow from the curves at t = 0.25 and 0.5. InQuad is t * t, giving
  // 0.0625 and 0.25; InOutQuad is 2 * t * t in its first half, giving 0.125 and 0.5.
  for (Case c : {Case{engine::Ease::Linear, 0.5f, 0.25f}, Case{engine::Ease::InQuad, 0.25f, 0.0625f},
                 Case{engine::Ease::InOutQuad, 0.5f, 0.125f}}) {
    TweenScene s;
    auto move = engine::Tweens::MovePosition(s.transform, {0, 8, 0}, 1.0f);
    move->SetEase(c.ease);
    move->Advance(0.25f);
    EXPECT_NEAR(s.transform.position().y, 8 * c.atQuarter, 1e-4f) << static_cast<int>(c.ease);
    move->Advance(0.25f);
    EXPECT_NEAR(s.transform.position().y, 8 * c.atHalf, 1e-4f) << static_cast<int>(c.ease);
    // The total is now 1.1 s for a one-second move, so the eased value must be held at the end and
    // not run beyond 8.
    move->Advance(0.6f);
    EXPECT_FLOAT_EQ(s.transform.position().y, 8);
    EXPECT_FALSE(move->active());
  }
}

TEST(Tween, AnEndlessMoveStartsEachLoopFromWhereTheFirstStarted) {
  TweenScene s;
  s.transform.SetPosition({1, 0, 0});
  auto move = engine::Tweens::MovePosition(s.transform, {3, 0, 0}, 1.0f);
  move->SetLoops(-1);
  move->Advance(0.5f);
  EXPECT_NEAR(s.transform.position().x, 2, 1e-5f);
  // At 1.25 s the second loop is a quarter done: 1 + 0.25 * (3 - 1) = 1.5. A loop that took its
  // start from the current position would begin at 3 and stay there.
  move->Advance(0.75f);  // 0.25 s into the second loop
  EXPECT_NEAR(s.transform.position().x, 1.5f, 1e-5f);
}

TEST(Tween, TweensAdvanceOnGameTimeAndHoldWhileTheTimeScaleIsZero) {
  TweenScene s;
  auto move = engine::Tweens::MovePosition(s.transform, {0, 0, 6}, 0.5f);
  s.t.engine().SetTimeScale(0);
  // Twice the length of the move in frames, yet no game time passes, so the transform must not
  // leave its start.
  s.t.StepFrames(60);
  EXPECT_FLOAT_EQ(s.transform.position().z, 0);
  s.t.engine().SetTimeScale(1);
  // The move needs 30 frames; one more covers rounding in the summed frame times.
  s.t.StepFrames(31);
  EXPECT_FLOAT_EQ(s.transform.position().z, 6);
}

TEST(Tween, PunchPushesTheScaleBySwingsOfTheGivenSizeAndSpringsBackToTheStart) {
  TweenScene s;
  auto punch = engine::Tweens::PunchScale(s.transform, {0.8f, 0.8f, 0}, 0.3f, 1, 1);
  // The starting values lie outside the expected range, so the first sample replaces both.
  float largest = 0, smallest = 10;
  // 120 steps of 0.0025 s cover the 0.3 s duration, finely enough to sample close to the peak of 1
  // + 0.8.
  for (int i = 0; i < 120; ++i) {
    punch->Advance(0.0025f);
    largest = std::max(largest, s.transform.localScale().x);
    smallest = std::min(smallest, s.transform.localScale().x);
    // The punch vector has no z part, so that axis must stay untouched throughout.
    EXPECT_FLOAT_EQ(s.transform.localScale().z, 1);
  }
  EXPECT_NEAR(largest, 1.8f, 0.02f);  // pushed by the whole punch vector
  EXPECT_LT(smallest, 1.0f);          // elasticity 1 swings back past the start
  EXPECT_GT(smallest, 0.2f);          // by less than the first push
  punch->Advance(0.01f);               // past the end, whatever the rounding of the steps
  EXPECT_FALSE(punch->active());
  EXPECT_EQ(s.transform.localScale(), Vector3::one());
}

TEST(Tween, ShakeStaysWithinItsStrengthFadesOutAndEndsWhereItStarted) {
  TweenScene s;
  s.transform.SetLocalPosition({5, 5, 5});
  auto shake = engine::Tweens::ShakeLocalPosition(s.transform, 1.0f, {0.2f, 0.5f, 0}, 10, 90, false, true);
  float earlyLargest = 0, lateLargest = 0;
  // 100 steps of 0.01 s cover the one-second shake. Each axis is bounded by its own strength, with
  // a small allowance because subtracting 5 from a nearby float loses precision.
  for (int i = 0; i < 100; ++i) {
    shake->Advance(0.01f);
    Vector3 offset = s.transform.localPosition() - Vector3{5, 5, 5};
    EXPECT_LE(std::fabs(offset.x), 0.2f + 1e-5f);
    EXPECT_LE(std::fabs(offset.y), 0.5f + 1e-5f);
    EXPECT_FLOAT_EQ(offset.z, 0);
    // Compares the peaks of the first 30 and the last 30 steps, since single samples may be near
    // zero at any point of a shake.
    if (i < 30) earlyLargest = std::max(earlyLargest, offset.magnitude());
    if (i >= 70) lateLargest = std::max(lateLargest, offset.magnitude());
  }
  EXPECT_GT(earlyLargest, lateLargest);
  // One extra step ends the shake even if the hundred steps summed to slightly under 1 s; the
  // position must then be restored exactly.
  shake->Advance(0.01f);
  EXPECT_EQ(s.transform.localPosition(), (Vector3{5, 5, 5}));
}

TEST(Tween, SnappingShakesToWholeUnits) {
  TweenScene s;
  // The object starts at the origin, so whole-unit offsets give whole-unit positions.
  auto shake = engine::Tweens::ShakeLocalPosition(s.transform, 1.0f, {3, 3, 3}, 5, 90, true, false);
  for (int i = 0; i < 10; ++i) {
    shake->Advance(0.1f);
    Vector3 p = s.transform.localPosition();
    EXPECT_EQ(p.x, std::round(p.x));
    EXPECT_EQ(p.y, std::round(p.y));
  }
}

TEST(Tween, AShakeWhoseHandlesAreGoneIsPlayedAgainAsANewOneAndAHeldOneNever) {
  // Every kill shakes the camera; reusing finished shakes must not let an old one's state leak into
  // the next, nor reuse one its maker still holds and may still read.
  TweenScene s;
  auto& tweens = s.t.scene().System<engine::TweenSystem>();
  s.transform.SetLocalPosition({1, 0, 0});
  int firstDone = 0;
  engine::TweenHandle first = engine::Tweens::ShakeLocalPosition(s.transform, 0.2f, {1, 1, 1}, 30, 90, false, false);
  // Two loops of 0.2 s need 0.4 s, and the 30 steps below give 0.6 s. The completion belongs to
  // the whole tween, so it runs once and not once for each loop.
  first->OnComplete([&] { ++firstDone; }).SetLoops(2);
  // Kept only to compare addresses later; it does not count as holding the tween.
  const engine::Tween* firstTween = first.get();
  for (int i = 0; i < 30; ++i) tweens.Advance(0.02f);
  ASSERT_FALSE(first->active());
  EXPECT_EQ(firstDone, 1);
  EXPECT_EQ(first->completedLoops(), 2);

  // Still held: the next shake is another tween, and the held one still reads as it ended.
  engine::TweenHandle second = engine::Tweens::ShakeLocalPosition(s.transform, 0.2f, {1, 1, 1}, 4, 90, false, false);
  EXPECT_NE(second.get(), firstTween);
  EXPECT_FALSE(first->active());
  EXPECT_EQ(first->completedLoops(), 2);
  for (int i = 0; i < 20; ++i) tweens.Advance(0.02f);

  // Dropped: the next shake may be the same tween, but it plays as a new one from where the
  // camera is now, once, running only its own completion.
  first = nullptr;
  s.transform.SetLocalPosition({4, 0, 0});
  int thirdDone = 0;
  // The second shake is finished too but its handle is still held, which leaves the first as the
  // one free for reuse.
  engine::TweenHandle third = engine::Tweens::ShakeLocalPosition(s.transform, 0.2f, {0.5f, 0, 0}, 3, 90, false, false);
  third->OnComplete([&] { ++thirdDone; });
  ASSERT_EQ(third.get(), firstTween) << "the finished shake was not reused";
  EXPECT_TRUE(third->active());
  // These would read 2 loops and a non-zero time if the earlier run's state had survived.
  EXPECT_EQ(third->completedLoops(), 0);
  EXPECT_FLOAT_EQ(third->elapsed(), 0);
  float largest = 0;
  for (int i = 0; i < 30; ++i) {
    tweens.Advance(0.01f);
    largest = std::max(largest, std::fabs(s.transform.localPosition().x - 4));
  }
  EXPECT_FALSE(third->active());
  EXPECT_EQ(thirdDone, 1);
  EXPECT_EQ(firstDone, 1);
  EXPECT_LE(largest, 0.5f + 1e-5f) << "an old path of strength 1 played";
  // The lower bound makes sure the reused tween really moved, as the upper bound alone would pass
  // for one that stood still.
  EXPECT_GT(largest, 0.1f);
  EXPECT_EQ(s.transform.localPosition(), (Vector3{4, 0, 0}));
}

// Gives a sequence a component to be linked to, in place of the whole scene.
class CallbackOwner : public engine::Component {
 public:
  std::string_view TypeName() const override { return "CallbackOwner"; }
  int calls = 0;
};

TEST(Tween, ALinkedSequenceDiesQuietlyWithItsOwner) {
  TweenScene s;
  auto& owner = s.object.AddComponent<CallbackOwner>();
  auto sequence = engine::Tweens::NewSequence(owner);
  // The callback holds a reference to the component, so the sequence must end before it could run
  // on a destroyed owner. The 20 frames below last about 0.33 s, well past the 0.1 s at which it
  // would be due.
  sequence->AppendInterval(0.1f).AppendCallback([&owner] { ++owner.calls; });
  s.t.scene().Destroy(s.object);
  s.t.StepFrames(20);
  EXPECT_FALSE(sequence->active());
}

TEST(Tween, ACallbackThatKillsItsOwnSequenceEndsItWithoutCompletion) {
  TweenScene s;
  int completions = 0, later = 0;
  auto sequence = engine::Tweens::NewSequence(s.t.scene());
  // Both callbacks are due at the same 0.1 s. The kill happens while the sequence is working
  // through them, so it has to check that it is still alive before going on to the next one or to
  // its completion.
  sequence->AppendInterval(0.1f).AppendCallback([&] { sequence->Kill(); }).AppendCallback([&] { ++later; });
  sequence->OnComplete([&] { ++completions; });
  s.t.StepFrames(10);
  EXPECT_FALSE(sequence->active());
  EXPECT_EQ(later, 0);
  EXPECT_EQ(completions, 0);
}

}  // namespace
