/*
 * Drives a hammer's two contact paths by calling OnTrigger and OnCollision directly, so no test
 * waits for physics to bring bodies together. An overlap with a body part of another side is a
 * blow: it damages, pushes, plays a sound and shows the ragdoll effect. A solid collision only
 * shows the impact effect, and only when it is fast enough. Effects are counted as objects at the
 * scene's root, or as children of the effect pool when one holds them.
 */
#include "game/combat/MeleeWeapon_Hammer.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ObjectLayers.h"
#include "engine/scene/Prefab.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "tests/game/combat/CombatTestFighter.h"
#include "tests/support/TestEngine.h"

#include "game/effects/EffectControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using combat_testing::TestFighter;
using engine::LogLevel;
using engine::Vector3;
using NewGame::MeleeWeapon_Hammer;
using NewGame::OwnershipType;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

// A constant quiet signal, since only the length matters: 0.1 s gives a tenth of SampleRate
// samples, with a fraction of a sample dropped.
std::shared_ptr<engine::AudioClip> Clip(const char* name, float seconds) {
  return engine::AudioClip::FromMono(name, std::vector<float>(static_cast<size_t>(seconds * engine::AudioClip::SampleRate), 0.1f));
}

/// A player-side hammer at the origin and an enemy named Zako whose body part (1 kg, gravity off,
/// on the ragdoll layer) stands 1 m in front of it.
class MeleeWeaponTest : public ::testing::Test {
 protected:
  QuietLog log;
  TestEngine t{0.02};
  std::shared_ptr<engine::Prefab> spark = MakeEffect("Spark");
  std::shared_ptr<engine::Prefab> dust = MakeEffect("Dust");
  // Nothing in the fixture sets the hammer's side, so the tests rest on its default being Player.
  // Those that need another side set it themselves.
  MeleeWeapon_Hammer& hammer = t.scene().CreateObject("Hammer").AddComponent<MeleeWeapon_Hammer>();
  engine::AudioSource& source = t.scene().CreateObject("HitSound").AddComponent<engine::AudioSource>();
  TestFighter& zako = AddFighter("Zako", OwnershipType::Enemy);
  engine::SceneObject& part = AddPart(zako, {0, 0, 1});

  // The template's single object carries the effect's name, and Count and Find look for copies by
  // that name.
  static std::shared_ptr<engine::Prefab> MakeEffect(const char* name) {
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->templateScene().CreateObject(name);
    return prefab;
  }
  TestFighter& AddFighter(const char* name, OwnershipType side) {
    auto& fighter = t.scene().CreateObject(name).AddComponent<TestFighter>();
    fighter.ownership = side;
    return fighter;
  }
  // A fighter is found from its part through the parent chain, so the part has to be a child of
  // the fighter's object.
  engine::SceneObject& AddPart(TestFighter& fighter, Vector3 position) {
    auto& object = t.scene().CreateObject("Chest", &fighter.transform());
    object.SetLayer(engine::Layers::NameToLayer("RagdollPhysics"));
    object.transform().SetPosition(position);
    auto& body = object.AddComponent<engine::RigidBody>();
    body.SetUseGravity(false);
    // With the centre 1 m ahead, the surface nearest the hammer lies at z = 1 - 0.25 = 0.75, where
    // the effect is expected.
    object.AddComponent<engine::SphereCollider>().radius = 0.25f;
    fighter.targetRigidbodies.emplace_back(&body);
    return object;
  }
  void SetUp() override {
    hammer.damage = 30;
    hammer.hitRagdollEffectPrefab = spark;
    hammer.hitEffectPrefab = dust;
    hammer.hitSounds = {&source};
    hammer.hitSoundsClips = {Clip("hit0", 0.1f)};
  }
  engine::Collider& ColliderOf(engine::SceneObject& object) { return *object.GetComponent<engine::Collider>(); }
  Vector3 VelocityOf(engine::SceneObject& object) { return object.GetComponent<engine::RigidBody>()->velocity(); }
  // Looks at roots only, so pooled instances under the pool's object are not counted, and skips
  // objects already marked for destruction.
  int Count(const char* name) {
    int n = 0;
    for (auto* root : t.scene().RootObjects())
      if (root->name() == name && !root->destroyPending()) ++n;
    return n;
  }
  // Builds a collision by hand with one contact. The speed lies along x whatever the normal is, so
  // a test can set the two apart.
  engine::Collision Contact(engine::SceneObject& other, float speed, Vector3 point, Vector3 normal) {
    engine::Collision c;
    c.collider = &ColliderOf(other);
    c.object = &other;
    c.relativeVelocity = {speed, 0, 0};
    c.contacts.push_back({point, normal});
    return c;
  }
};

TEST_F(MeleeWeaponTest, ABlowPushesDamagesSoundsAndShowsTheEffectWhereItLanded) {
  hammer.OnTrigger(ColliderOf(part));
  EXPECT_EQ(zako.Health(), 70);
  // Towards the part, lifted by half the up vector: (0, 0.5, 1) normalised, 5 N s on 1 kg.
  const Vector3 v = VelocityOf(part);
  // The root of 1.25 is the length of (0, 0.5, 1), so the part rises at about 2.24 m/s and moves
  // forward at about 4.47, together 5 m/s.
  EXPECT_NEAR(v.y, 5 * 0.5f / std::sqrt(1.25f), 1e-4f);
  EXPECT_NEAR(v.z, 5 * 1 / std::sqrt(1.25f), 1e-4f);
  EXPECT_TRUE(source.isPlaying());
  ASSERT_EQ(Count("Spark"), 1);
  const Vector3 at = t.scene().Find("Spark")->transform().position();
  EXPECT_NEAR(at.z, 0.75f, 1e-3f);  // the part's surface nearest the hammer
  EXPECT_TRUE(log.Contains(LogLevel::Info, "fighter name = Zako"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "Zako took 30 damage. Remaining health: 70"));
}

TEST_F(MeleeWeaponTest, TheBodyPartLayerIsFoundByItsNameInTheSettingsInForceNow) {
  // First with the built-in names, then with "RagdollPhysics" moved to another number.
  hammer.OnTrigger(ColliderOf(part));
  ASSERT_EQ(zako.Health(), 70);
  // Layer names are shared by the whole process. A destructor puts them back even if an assertion
  // leaves the test early, so later tests find the built-in names.
  struct Restore {
    ~Restore() { engine::Layers::Reset(); }
  } restore;
  // Read before the renaming, because afterwards the name leads to 20.
  const int old = engine::Layers::NameToLayer("RagdollPhysics");
  engine::Layers::SetName(old, "Limbs");
  engine::Layers::SetName(20, "RagdollPhysics");
  hammer.OnTrigger(ColliderOf(part));  // still on the old number: no longer a body part
  EXPECT_EQ(zako.Health(), 70);
  part.SetLayer(20);
  hammer.OnTrigger(ColliderOf(part));
  EXPECT_EQ(zako.Health(), 40);
}

// The offset to the part is zero here, and the half up vector added to it is all that remains to
// normalise. The push therefore has a direction and its full 5 m/s.
TEST_F(MeleeWeaponTest, ABlowFromThePartsOwnPositionPushesStraightUp) {
  hammer.transform().SetPosition(part.transform().position());
  hammer.OnTrigger(ColliderOf(part));
  const Vector3 v = VelocityOf(part);
  EXPECT_NEAR(v.x, 0, 1e-6f);
  EXPECT_NEAR(v.y, 5, 1e-5f);
  EXPECT_NEAR(v.z, 0, 1e-6f);
}

TEST_F(MeleeWeaponTest, ASameSideBlowOnlyNamesTheFighter) {
  TestFighter& rider = AddFighter("Rider", OwnershipType::Player);
  engine::SceneObject& own = AddPart(rider, {0, 0, 1});
  hammer.OnTrigger(ColliderOf(own));
  // The whole log is compared: the name is written before the sides are, and no damage line
  // follows.
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"fighter name = Rider"});
  EXPECT_EQ(rider.Health(), 100);
  EXPECT_EQ(VelocityOf(own), Vector3::zero());
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(Count("Spark"), 0);
}

// The sides only have to differ. Two blows of 30 take 100 to 40 with no frame between them, so
// each call counts as a blow of its own; the third has None on both sides and does nothing.
TEST_F(MeleeWeaponTest, ASidelessFighterIsHitByEitherSideButNotByASidelessWeapon) {
  TestFighter& neutral = AddFighter("Neutral", OwnershipType::None);
  engine::SceneObject& neutralPart = AddPart(neutral, {0, 0, 1});
  hammer.ownershipType = OwnershipType::Player;
  hammer.OnTrigger(ColliderOf(neutralPart));
  hammer.ownershipType = OwnershipType::Enemy;
  hammer.OnTrigger(ColliderOf(neutralPart));
  EXPECT_EQ(neutral.Health(), 40);
  EXPECT_EQ(Count("Spark"), 2);
  hammer.ownershipType = OwnershipType::None;
  hammer.OnTrigger(ColliderOf(neutralPart));
  EXPECT_EQ(neutral.Health(), 40);
}

TEST_F(MeleeWeaponTest, OverlapsOffTheRagdollLayerAreNoBlows) {
  part.SetLayer(0);
  hammer.OnTrigger(ColliderOf(part));
  EXPECT_EQ(zako.Health(), 100);
  // Not even the fighter's name is logged, so the layer is tested before the fighter is reported.
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(MeleeWeaponTest, ARagdollColliderWithoutAFighterIsIgnoredWithOneWarningPerCollider) {
  auto& stray = t.scene().CreateObject("Stray");
  stray.SetLayer(engine::Layers::NameToLayer("RagdollPhysics"));
  stray.AddComponent<engine::SphereCollider>();
  hammer.OnTrigger(ColliderOf(stray));
  hammer.OnTrigger(ColliderOf(stray));
  // Both paths share the record of colliders already warned about. The speed of 5 would be enough
  // for the impact effect, yet a stray ragdoll collider shows none.
  hammer.OnCollision(Contact(stray, 5, {0, 0, 0}, {0, 1, 0}));
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Stray"));
  EXPECT_EQ(log.Count(LogLevel::Info), 0);
  EXPECT_EQ(Count("Spark") + Count("Dust"), 0);
}

TEST_F(MeleeWeaponTest, HitClipsAreUsedInTurn) {
  std::vector<std::shared_ptr<engine::AudioClip>> clips = {Clip("a", 0.1f), Clip("b", 0.1f), Clip("c", 0.1f)};
  hammer.hitSoundsClips = clips;
  // Five blows over three clips show the turn wrapping from the last back to the first.
  for (int expected : {0, 1, 2, 0, 1}) {
    hammer.OnTrigger(ColliderOf(part));
    EXPECT_EQ(source.clip(), clips[static_cast<size_t>(expected)]);
    EXPECT_TRUE(source.isPlaying());
    // Frees the only source, so that the next isPlaying check can only be met by the next blow.
    source.Stop();
  }
}

TEST_F(MeleeWeaponTest, WhenEverySourceIsPlayingTheFirstIsRestartedWithTheNextClip) {
  auto& second = t.scene().CreateObject("HitSound2").AddComponent<engine::AudioSource>();
  auto longClip = Clip("long", 5);
  // Keeps both sources busy with a 5 s clip, so that the hammer finds none free.
  for (engine::AudioSource* s : {&source, &second}) {
    s->SetClip(longClip);
    s->Play();
  }
  hammer.hitSounds = {&source, &second};
  // Puts both sources 0.2 s into their clip. A source that kept this position would already be
  // past the end of the 0.1 s hit clip.
  t.StepFrames(10);
  hammer.OnTrigger(ColliderOf(part));
  EXPECT_EQ(source.clip(), hammer.hitSoundsClips[0]);
  EXPECT_EQ(second.clip(), longClip);
  // Restarted: the short clip plays from its start, so it is still playing after 0.06 s.
  t.StepFrames(3);
  EXPECT_TRUE(source.isPlaying());
}

TEST_F(MeleeWeaponTest, WithoutSourcesOrClipsTheBlowIsSilentButTheClipTurnStillAdvances) {
  hammer.hitSounds.clear();
  hammer.hitSoundsClips = {Clip("a", 0.1f), Clip("b", 0.1f)};
  hammer.OnTrigger(ColliderOf(part));
  EXPECT_EQ(zako.Health(), 70);
  // The turn moves from 0 to 1 although nothing could be played.
  EXPECT_EQ(hammer.currentClip(), 1);
  hammer.hitSoundsClips.clear();
  hammer.hitSounds = {&source};
  // The turn now stands at 1 with an empty clip list, which must neither be indexed nor start the
  // source.
  hammer.OnTrigger(ColliderOf(part));
  EXPECT_FALSE(source.isPlaying());
}

TEST_F(MeleeWeaponTest, ABlowsEffectComesFromTheEffectPoolWhenThePoolHoldsIt) {
  auto& pool = t.scene().CreateObject("EffectControl").AddComponent<NewGame::EffectControl>();
  // The pool needs its prefabs before Initialize, and Reserve then makes two instances by name.
  // The hammer is never handed the pool.
  pool.prefabs = {spark};
  pool.Initialize();
  pool.Reserve("Spark", 2);
  hammer.OnTrigger(ColliderOf(part));
  EXPECT_EQ(Count("Spark"), 0) << "no copy of its own at the root";
  ASSERT_EQ(pool.transform().childCount(), 2);
  int shown = 0;
  // Both reserved instances stay children of the pool; the one in use is told by being active, and
  // it is moved to the point of the blow.
  for (engine::Transform* instance : pool.transform().children())
    if (instance->object().activeSelf()) {
      ++shown;
      EXPECT_NEAR(instance->position().z, 0.75f, 1e-3f);
    }
  EXPECT_EQ(shown, 1);
  // An effect the pool does not hold is still copied.
  hammer.OnCollision(Contact(part, 3, {0, 0, 0.75f}, {0, 0, -1}));
  EXPECT_EQ(Count("Dust"), 1);
}

struct ImpactCase {
  float speed;
  int effects;
};

class MeleeWeaponImpact : public MeleeWeaponTest, public ::testing::WithParamInterface<ImpactCase> {};

// The normal is tilted 45 degrees from the velocity. A speed of 1 is only about 0.71 along that
// normal and still shows the effect, so the whole relative speed is compared with the threshold.
TEST_P(MeleeWeaponImpact, SolidCollisionsShowTheImpactEffectFromTheThresholdUp) {
  auto& ground = t.scene().CreateObject("Ground");
  ground.AddComponent<engine::BoxCollider>();
  const Vector3 normal = Vector3{1, 1, 0}.normalized();
  hammer.OnCollision(Contact(ground, GetParam().speed, {2, 0, 3}, normal));
  ASSERT_EQ(Count("Dust"), GetParam().effects);
  EXPECT_EQ(zako.Health(), 100);
  // Without an effect there is no Dust object to find, and the lines below would go through a null
  // pointer.
  if (GetParam().effects == 0) return;
  engine::Transform& effect = t.scene().Find("Dust")->transform();
  EXPECT_NEAR((effect.position() - Vector3{2, 0, 3}).magnitude(), 0, 1e-5f);
  // The effect is turned so that its own up axis points along the contact normal.
  EXPECT_NEAR((effect.rotation() * Vector3::up() - normal).magnitude(), 0, 1e-5f);
}

// Just below the threshold, exactly on it, and well above: 1 itself counts.
INSTANTIATE_TEST_SUITE_P(Speeds, MeleeWeaponImpact, ::testing::Values(ImpactCase{0.99f, 0}, ImpactCase{1.0f, 1}, ImpactCase{3, 1}));

TEST_F(MeleeWeaponTest, ASolidCollisionWithItsOwnRiderIsIgnoredWithTheSelfCollisionLine) {
  TestFighter& rider = AddFighter("Rider", OwnershipType::Player);
  engine::SceneObject& own = AddPart(rider, {0, 0, 1});
  // A speed of 10 is far above the threshold, so it is the shared side that keeps the effect away.
  hammer.OnCollision(Contact(own, 10, {0, 0, 1}, {0, 1, 0}));
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"自機との衝突です。無視します。"});
  EXPECT_EQ(Count("Dust"), 0);
  EXPECT_FALSE(source.isPlaying());
}

TEST_F(MeleeWeaponTest, AnEnemyBodyPartHitHardShowsOnlyTheImpactEffect) {
  // Health stays at 100 because damage belongs to the overlap path; a hit reported both ways is
  // charged once.
  hammer.OnCollision(Contact(part, 10, {0, 0, 1}, {0, 1, 0}));
  EXPECT_EQ(Count("Dust"), 1);
  EXPECT_EQ(zako.Health(), 100);
  hammer.hitEffectPrefab = nullptr;
  hammer.OnCollision(Contact(part, 10, {0, 0, 1}, {0, 1, 0}));
  // Still the one from the first collision: with no prefab set, nothing is added and nothing
  // fails.
  EXPECT_EQ(Count("Dust"), 1);
}

}  // namespace
