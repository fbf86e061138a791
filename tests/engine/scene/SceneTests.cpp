/*
 * Checks the life of objects and components in a scene: the order of callbacks, activation,
 * destruction, copying, reparenting, searching and the text of paths. Most tests build a small
 * hierarchy, attach recorders with distinct labels, step whole frames and then compare the shared
 * call list with the expected sequence. That list outlives a single test, so the fixture empties
 * it first, and tests that care only about later frames empty it again after their setup. Where
 * destruction is tested, references are read before and after the frame that carries it out.
 */
#include "engine/scene/PathText.h"
#include "tests/engine/scene/Recorder.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

using engine::Ref;
using engine::SceneObject;
using scene_tests::Calls;
using scene_tests::Recorder;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

// Phase overrides spread over a type and its base, to check that skipping the defaults a type left
// alone never skips one it has.
class LateOnly : public engine::Component {
  NG_OBJECT(LateOnly, engine::Component)
  template <class V>
  void Fields(V& v) { Base::Fields(v); }
  int late = 0;
  void LateUpdate() override { ++late; }
};
class UpdatingBase : public engine::Component {
  NG_OBJECT(UpdatingBase, engine::Component)
  template <class V>
  void Fields(V& v) { Base::Fields(v); }
  int baseUpdates = 0;
  void Update() override { ++baseUpdates; }
};
class UpdatingLeaf : public UpdatingBase {
  NG_OBJECT(UpdatingLeaf, UpdatingBase)
  template <class V>
  void Fields(V& v) { Base::Fields(v); }
  int updates = 0, steps = 0;
  // Calls its base on purpose: one update of this type raises both counters, so a base call that
  // is skipped would show as baseUpdates falling behind updates.
  void Update() override {
    Base::Update();
    ++updates;
  }
  void PhysicsUpdate() override { ++steps; }
};

class SceneTest : public ::testing::Test {
 protected:
  // The call list is static and keeps entries from earlier tests in the same process. GoogleTest
  // builds the fixture, with its own engine, before this runs, so anything recorded during
  // construction is dropped as well.
  void SetUp() override { Calls().clear(); }

  // Adds a recorder that carries its label from the first callback on. Without the batch, Wake
  // would be written under the default label "r", and CallsOf(label) would not find it.
  Recorder& Add(SceneObject& object, const std::string& label) {
    t.scene().BeginBatch();  // set the label before Wake runs
    auto& r = object.AddComponent<Recorder>();
    r.label = label;
    t.scene().EndBatch();
    return r;
  }
  /// The callbacks one recorder got; physics steps only when asked, since they depend on frame length.
  std::vector<std::string> CallsOf(const std::string& label, bool withPhysics = false) {
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The colon keeps label "r" from matching "r1:Wake"; for label "a", "a:Wake" is cut to
    // "Wake".
    for (auto& c : Calls())
      if (c.rfind(label + ":", 0) == 0 && (withPhysics || c != label + ":PhysicsUpdate"))
        out.push_back(c.substr(label.size() + 1));
    return out;
  }
  // Gives the position of the first such call, or the size of the list when there is none, so a
  // call that never came ranks after all recorded ones.
  size_t IndexOf(const std::string& call) {
    auto it = std::find(Calls().begin(), Calls().end(), call);
    return static_cast<size_t>(it - Calls().begin());
  }

  TestEngine t;
};

TEST_F(SceneTest, WakeComesBeforeStartWhichComesBeforeTheFirstPhysicsStepAndUpdate) {
  SceneObject& o = t.scene().CreateObject("o");
  Add(o, "a");
  // Waking and enabling happen while the component is being added, before any frame; Start waits
  // for the next frame.
  EXPECT_EQ(CallsOf("a"), (std::vector<std::string>{"Wake", "OnEnabled"}));
  t.clock().SetFrameSeconds(0.02);  // one physics step per frame
  t.StepFrames(1);
  EXPECT_EQ(CallsOf("a", true),
            (std::vector<std::string>{"Wake", "OnEnabled", "Start", "PhysicsUpdate", "Update", "LateUpdate"}));
}

TEST_F(SceneTest, DisabledComponentsAndInactiveObjectsGetNoUpdates) {
  SceneObject& inactive = t.scene().CreateObject("inactive");
  inactive.SetActive(false);
  Add(inactive, "sleeping");
  SceneObject& o = t.scene().CreateObject("o");
  // Add has already woken and enabled the component, so switching it off records OnDisabled. As
  // this comes before the first frame, Start is never reached.
  Add(o, "off").SetEnabled(false);
  // The child's own active flag is left alone; it is inactive only through its parent, and that is
  // enough to hold back even Wake.
  SceneObject& child = t.scene().CreateObject("child", &inactive.transform());
  Add(child, "child");
  t.StepFrames(2);
  EXPECT_TRUE(CallsOf("sleeping").empty());
  EXPECT_TRUE(CallsOf("child").empty());
  EXPECT_EQ(CallsOf("off"), (std::vector<std::string>{"Wake", "OnEnabled", "OnDisabled"}));

  // Activating the parent wakes the child's recorder for the first time, so the whole opening
  // sequence, from Wake to LateUpdate, appears within this step.
  inactive.SetActive(true);
  t.StepFrames(1);
  EXPECT_EQ(CallsOf("child"), (std::vector<std::string>{"Wake", "OnEnabled", "Start", "Update", "LateUpdate"}));
}

TEST_F(SceneTest, EveryOverriddenPhaseRunsEachFrameWhateverTheTypeLeftAlone) {
  SceneObject& o = t.scene().CreateObject("o");
  auto& late = o.AddComponent<LateOnly>();
  auto& base = o.AddComponent<UpdatingBase>();
  auto& leaf = o.AddComponent<UpdatingLeaf>();
  Add(o, "r");
  t.StepFrames(4);
  EXPECT_EQ(late.late, 4);
  EXPECT_EQ(base.baseUpdates, 4);
  EXPECT_EQ(leaf.updates, 4);
  EXPECT_EQ(leaf.baseUpdates, 4);  // its own Update calls its base's every time
  // Only more than zero is asked for, because the number of physics steps depends on the frame
  // length, unlike the one update per frame checked above.
  EXPECT_GT(leaf.steps, 0);
  EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "r:Update"), 4);
  EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "r:LateUpdate"), 4);

  // Turned off and on again, a component's phases run again.
  late.SetEnabled(false);
  leaf.SetEnabled(false);
  // The frame spent disabled must add nothing: 4 updates before it and 2 after it give the 6
  // expected below.
  t.StepFrames(1);
  late.SetEnabled(true);
  leaf.SetEnabled(true);
  const int stepsBefore = leaf.steps;
  t.StepFrames(2);
  EXPECT_EQ(late.late, 6);
  EXPECT_EQ(leaf.updates, 6);
  EXPECT_GT(leaf.steps, stepsBefore);
}

TEST_F(SceneTest, AfterEarlierComponentsAreDestroyedTheRestRunOncePerFrameInCreationOrder) {
  // Six objects, each with a recorder and a neighbour that only has LateUpdate; destroying the first
  // two shifts the rest down the scene's list between frames.
  std::vector<SceneObject*> objects;
  LateOnly* lastLate = nullptr;
  for (int i = 0; i < 6; ++i) {
    SceneObject& o = t.scene().CreateObject("o" + std::to_string(i));
    lastLate = &o.AddComponent<LateOnly>();
    Add(o, "r" + std::to_string(i));
    objects.push_back(&o);
  }
  t.StepFrames(2);
  t.scene().Destroy(*objects[0]);
  t.scene().Destroy(*objects[1]);
  // Destroy waits for the end of the frame, so this frame carries out both removals. The late
  // comer is therefore added after the first two have gone, and must still run last.
  t.StepFrames(1);
  Add(t.scene().CreateObject("late comer"), "r6");
  Calls().clear();
  t.StepFrames(2);
  std::vector<std::string> updates;
  // ":Update" is 7 characters long, and its colon matters: "r2:LateUpdate" and "r2:PhysicsUpdate"
  // also end in "Update" but do not match.
  for (auto& c : Calls())
    if (c.size() > 7 && c.compare(c.size() - 7, 7, ":Update") == 0) updates.push_back(c);
  const std::vector<std::string> frame{"r2:Update", "r3:Update", "r4:Update", "r5:Update", "r6:Update"};
  std::vector<std::string> twice = frame;
  twice.insert(twice.end(), frame.begin(), frame.end());
  EXPECT_EQ(updates, twice);
  // The last object lived through all the frames: 2 before the destruction, 1 during it and 2
  // after it.
  EXPECT_EQ(lastLate->late, 5);
}

TEST_F(SceneTest, CallbacksOfOnePhaseRunInCreationOrder) {
  SceneObject& first = t.scene().CreateObject("first");
  SceneObject& second = t.scene().CreateObject("second");
  // The recorders are added in the opposite order to their objects, which shows that it is the
  // creation of the component that counts, not that of the object.
  Add(second, "b");
  Add(first, "a");
  t.StepFrames(1);
  EXPECT_LT(IndexOf("b:Update"), IndexOf("a:Update"));
  // A phase finishes for all components before the next one begins, so the last Update still comes
  // ahead of the first LateUpdate.
  EXPECT_LT(IndexOf("a:Update"), IndexOf("b:LateUpdate"));
}

TEST_F(SceneTest, DestroyTakesEffectAtTheEndOfTheFrameAndTheRefThenReadsNull) {
  SceneObject& o = t.scene().CreateObject("o");
  SceneObject& child = t.scene().CreateObject("child", &o.transform());
  // Only the parent is destroyed below, so this reference shows that a child and its components go
  // with it.
  Ref<Recorder> ref = &Add(child, "c");
  Ref<SceneObject> objectRef = &o;
  t.StepFrames(1);
  t.scene().Destroy(o);
  EXPECT_TRUE(ref);  // still there for the rest of the frame
  t.StepFrames(1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(objectRef);
  EXPECT_EQ(ref, nullptr);
  // The recorder itself is gone by now; its last callback can be read only because the list lives
  // outside it.
  EXPECT_EQ(CallsOf("c").back(), "OnDestroyed");
  EXPECT_THROW((void)ref->label, engine::NullReferenceError);
  EXPECT_EQ(t.scene().Find("o"), nullptr);
}

// Objects and components are taken out of the scene's lists by the place each keeps, and the lists
// close up later: after any mix of destroys and creations the survivors keep their creation order.
TEST_F(SceneTest, AfterAnyMixOfDestroysTheSurvivorsAloneRunAndAreListedInCreationOrder) {
  // One change to the scene. The flag chooses DestroyNow over Destroy, and it is not read for a
  // name that starts with '+'.
  struct Step {
    std::string name;  // destroyed, or created as a root when it starts with '+'
    bool now;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> survivors;
  };
  // Each case starts from r0, r0a, r0b, r1, r1a, r1b, r2, r2a, r2b. In the fourth, destroying r0
  // takes its two children along, n joins at the end, r2a leaves, m joins after n, and n leaves:
  // r1, r1a, r1b, r2, r2b, m remain.
  const std::vector<Case> cases{
      {"the middle root at the end of the frame", {{"r1", false}}, {"r0", "r0a", "r0b", "r2", "r2a", "r2b"}},
      {"the first root at once, then the last child", {{"r0", true}, {"r2b", true}}, {"r1", "r1a", "r1b", "r2", "r2a"}},
      {"a middle child, its sibling, then their root",
       {{"r1a", false}, {"r1b", false}, {"r1", true}},
       {"r0", "r0a", "r0b", "r2", "r2a", "r2b"}},
      {"a root, a new one, then an older child",
       {{"r0", true}, {"+n", false}, {"r2a", true}, {"+m", false}, {"n", false}},
       {"r1", "r1a", "r1b", "r2", "r2b", "m"}},
      {"every root in creation order", {{"r0", false}, {"r1", true}, {"r2", false}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new engine for each case, so one case's survivors cannot appear in the next. The call list
    // is still shared, which is why it is cleared before the final frame.
    TestEngine fresh;
    engine::Scene& scene = fresh.scene();
    // Holding a Ref instead of a pointer lets the last check ask about destroyed objects too,
    // since theirs then read as null.
    std::map<std::string, Ref<SceneObject>> byName;
    auto make = [&](const std::string& name, engine::Transform* parent) -> SceneObject& {
      SceneObject& o = scene.CreateObject(name, parent);
      scene.BeginBatch();
      o.AddComponent<Recorder>().label = name;
      scene.EndBatch();
      byName[name] = &o;
      return o;
    };
    for (const char* root : {"r0", "r1", "r2"}) {
      SceneObject& r = make(root, nullptr);
      make(std::string(root) + "a", &r.transform());
      make(std::string(root) + "b", &r.transform());
    }
    fresh.StepFrames(1);
    for (const Step& step : c.steps) {
      if (step.name[0] == '+')
        make(step.name.substr(1), nullptr);
      else if (step.now)
        scene.DestroyNow(*byName.at(step.name));
      else
        scene.Destroy(*byName.at(step.name));
      // A frame after every step carries out a pending Destroy before the next step, so the steps
      // act on the scene one after another.
      fresh.StepFrames(1);
    }
    Calls().clear();
    fresh.StepFrames(1);
    std::vector<std::string> listed, updated;
    for (auto& o : scene.objects()) {
      ASSERT_NE(o, nullptr);
      listed.push_back(o->name());
      // The path must lead back to the very same object, which works as a check because the names
      // within a case are unique.
      EXPECT_EQ(scene.Find(o->HierarchyPath()), o.get());
    }
    for (auto& call : Calls())
      if (call.ends_with(":Update")) updated.push_back(call.substr(0, call.size() - 7));
    EXPECT_EQ(listed, c.survivors);
    EXPECT_EQ(updated, c.survivors);
    size_t live = 0;
    // The component list may contain null entries, so only the others are counted. Six survivors
    // make 12, and the case that destroys every root makes 0.
    for (engine::Component* component : scene.components()) live += component != nullptr;
    EXPECT_EQ(live, 2 * c.survivors.size());  // a transform and a recorder each
    // Checked in both directions: a reference holds for each survivor and reads null for every
    // other object the case ever made.
    for (auto& [name, ref] : byName)
      EXPECT_EQ(static_cast<bool>(ref), std::count(c.survivors.begin(), c.survivors.end(), name) == 1) << name;
  }
}

// A teardown's callbacks may search the scene and destroy more; what they see is still sound.
TEST_F(SceneTest, ADestroyCallbackThatSearchesAndDestroysMoreLeavesASoundScene) {
  // Lists the scene's roots in the middle of a teardown and then destroys another object from
  // inside it, so one destruction is nested in the other.
  struct Destroyer : engine::Component {
    std::string_view TypeName() const override { return "Destroyer"; }
    Ref<SceneObject> victim;
    std::vector<std::string>* roots = nullptr;
    void OnDestroyed() override {
      for (SceneObject* root : scene().RootObjects()) roots->push_back(root->name());
      if (victim) scene().DestroyNow(*victim);
    }
  };
  engine::Scene& scene = t.scene();
  SceneObject& first = scene.CreateObject("first");
  SceneObject& level = scene.CreateObject("level");
  SceneObject& early = scene.CreateObject("early", &level.transform());
  // Created between the two children of level, so the nested destruction takes an object out of
  // the middle of the stretch of the list that is being torn down.
  SceneObject& victim = scene.CreateObject("victim");
  SceneObject& late = scene.CreateObject("late", &level.transform());
  auto& destroyer = static_cast<Destroyer&>(late.AddComponent(std::make_unique<Destroyer>()));
  destroyer.victim = &victim;
  // The components write to these locals through pointers. Both components are destroyed in the
  // second frame stepped below, while the locals still exist; the engine itself outlives the test
  // body.
  std::vector<std::string> roots;
  destroyer.roots = &roots;
  std::vector<std::string> seen;
  bool found = false;
  struct Watcher : engine::Component {
    std::string_view TypeName() const override { return "Watcher"; }
    std::vector<std::string>* seen = nullptr;
    bool* found = nullptr;
    Ref<Destroyer> destroyer;
    // Runs after the destroyer's callback, as children are torn down from last to first. By then
    // the reference to the destroyer must read null and a search must no longer find the victim.
    void OnDestroyed() override {
      *seen = destroyer ? std::vector<std::string>{"destroyer alive"} : std::vector<std::string>{};
      *found = scene().Find("victim") != nullptr;
    }
  };
  auto& watcher = static_cast<Watcher&>(early.AddComponent(std::make_unique<Watcher>()));
  watcher.seen = &seen;
  watcher.found = &found;
  watcher.destroyer = &destroyer;
  t.StepFrames(1);
  scene.Destroy(level);
  t.StepFrames(1);
  // When the first callback runs, level is still listed as a root although its teardown has begun,
  // and the victim has not been touched yet.
  EXPECT_EQ(roots, (std::vector<std::string>{"first", "level", "victim"}));
  EXPECT_TRUE(seen.empty()) << "the last child went first";
  EXPECT_FALSE(found) << "the victim was destroyed by the first callback";
  std::vector<std::string> listed;
  for (auto& o : scene.objects()) {
    ASSERT_NE(o, nullptr);
    listed.push_back(o->name());
  }
  EXPECT_EQ(listed, std::vector<std::string>{"first"});
  EXPECT_EQ(scene.Find("victim"), nullptr);
  // The scene must go on working after the nested teardown: a new root is accepted, and an older
  // one can be removed from in front of it.
  SceneObject& again = scene.CreateObject("again");
  scene.DestroyNow(first);
  EXPECT_EQ(scene.RootObjects(), std::vector<SceneObject*>{&again});
}

TEST_F(SceneTest, DestroyingAChildKeepsTheOrderOfItsSiblings) {
  SceneObject& root = t.scene().CreateObject("root");
  std::vector<SceneObject*> kids;
  for (const char* name : {"a", "b", "c", "d"}) kids.push_back(&t.scene().CreateObject(name, &root.transform()));
  // A middle child and the last one go at once, with no frame in between. The vector still holds
  // their old pointers, so only entries 0 and 2 may be used from here on.
  t.scene().DestroyNow(*kids[1]);
  t.scene().DestroyNow(*kids[3]);
  ASSERT_EQ(root.transform().childCount(), 2);
  EXPECT_EQ(&root.transform().GetChild(0)->object(), kids[0]);
  EXPECT_EQ(&root.transform().GetChild(1)->object(), kids[2]);
}

TEST_F(SceneTest, AnExceptionInOneComponentIsLoggedWhileTheOthersStillUpdate) {
  QuietLog log;
  Add(t.scene().CreateObject("a"), "a").throwOnUpdate = true;
  Add(t.scene().CreateObject("b"), "b");
  t.StepFrames(2);
  // One entry for each of the two frames: a component that throws is not switched off, and it is
  // called again in the next frame.
  EXPECT_EQ(log.Count(engine::LogLevel::Exception), 2);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "a failed"));
  EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "b:Update"), 2);
}

TEST_F(SceneTest, ANullReferenceInAnUpdateSurfacesAsTheEnginesErrorInTheLog) {
  QuietLog log;
  struct UsesMissing : engine::Component {
    std::string_view TypeName() const override { return "UsesMissing"; }
    Ref<Recorder> missing;
    // The reference was never set, so using it throws the engine's own error, which the frame loop
    // catches and logs by its type name.
    void Update() override { missing->label = "x"; }
  };
  t.scene().CreateObject("o").AddComponent(std::make_unique<UsesMissing>());
  t.StepFrames(1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "NullReferenceError"));
}

TEST_F(SceneTest, DeactivatingAndReactivatingCallsDisabledAndEnabledOnly) {
  SceneObject& o = t.scene().CreateObject("o");
  Add(o, "a");
  t.StepFrames(1);
  Calls().clear();
  o.SetActive(false);
  o.SetActive(true);
  t.StepFrames(1);
  // Neither Wake nor Start appears again, because both had run in the first frame's life of the
  // component and happen once only.
  EXPECT_EQ(CallsOf("a"), (std::vector<std::string>{"OnDisabled", "OnEnabled", "Update", "LateUpdate"}));
}

// Each way an object turns active or inactive in the hierarchy, seen by the components the loop calls.
TEST_F(SceneTest, AComponentIsCalledExactlyWhileItsObjectIsActiveInTheHierarchy) {
  engine::Scene& scene = t.scene();
  SceneObject& parent = scene.CreateObject("parent");
  SceneObject& child = scene.CreateObject("child", &parent.transform());
  SceneObject& idle = scene.CreateObject("idle");
  idle.SetActive(false);
  Add(child, "child");
  SceneObject& templateRoot = scene.CreateObject("template");
  Add(scene.CreateObject("inner", &templateRoot.transform()), "inner");
  // Deactivated before any frame is stepped, so the original "inner" recorder never updates. An
  // "inner" in the expected lists therefore comes from the copy.
  templateRoot.SetActive(false);
  SceneObject* copy = nullptr;
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> updated;
  };
  // The steps build on one another and must stay in this order: each starts from the state the
  // previous one left, and the pointer to the copy is set by one step and used by the next.
  // Expected names are in the order their components were created.
  const std::vector<Step> steps{
      {"all active", [] {}, {"child"}},
      {"its parent deactivated", [&] { parent.SetActive(false); }, {}},
      {"its parent active again", [&] { parent.SetActive(true); }, {"child"}},
      {"moved under an inactive object", [&] { child.transform().SetParent(&idle.transform()); }, {}},
      {"added to, while inactive", [&] { Add(child, "added"); }, {}},
      {"moved back to the root", [&] { child.transform().SetParent(nullptr); }, {"child", "added"}},
      {"an inactive template copied", [&] { copy = &scene.Instantiate(templateRoot); }, {"child", "added"}},
      {"the copy activated", [&] { copy->SetActive(true); }, {"child", "added", "inner"}},
      {"disabled, then its object toggled", [&] {
         // GetComponent returns the first recorder, the one labelled "child". Its own enabled flag
         // outlasts the toggling of the object, so only "added" comes back to life.
         child.GetComponent<Recorder>()->SetEnabled(false);
         child.SetActive(false);
         child.SetActive(true);
       }, {"added", "inner"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    // Cleared after the step's action, so callbacks set off by the action itself do not mix with
    // those of the frame.
    Calls().clear();
    t.StepFrames(1);
    std::vector<std::string> updated;
    for (auto& call : Calls())
      if (call.ends_with(":Update")) updated.push_back(call.substr(0, call.size() - 7));
    EXPECT_EQ(updated, step.updated);
  }
}

TEST_F(SceneTest, PauseAndResumeReachEveryComponent) {
  Add(t.scene().CreateObject("a"), "a");
  Add(t.scene().CreateObject("b"), "b");
  t.engine().SetPaused(true);
  t.engine().SetPaused(false);
  // No frame is stepped here, so both callbacks arrive at once, and they reach components that
  // have not started yet.
  EXPECT_EQ(CallsOf("a"), (std::vector<std::string>{"Wake", "OnEnabled", "Pause", "Resume"}));
  EXPECT_EQ(CallsOf("b").back(), "Resume");
}

TEST_F(SceneTest, InstantiateRemapsReferencesInsideTheTemplateAndKeepsOutsideOnes) {
  SceneObject& outside = t.scene().CreateObject("outside");
  SceneObject& root = t.scene().CreateObject("template");
  root.transform().SetLocalPosition({1, 2, 3});
  SceneObject& child = t.scene().CreateObject("child", &root.transform());
  Recorder& rootRecorder = Add(root, "root");
  Recorder& childRecorder = Add(child, "child");
  // The two recorders refer to each other, so whichever is copied first refers to one that has no
  // copy yet. Both links must still end up inside the new hierarchy.
  rootRecorder.other = &childRecorder;
  rootRecorder.target = &outside;
  childRecorder.other = &rootRecorder;
  // A reference to the component's own object must become one to the copy's object, while the link
  // to the outside object above has to stay as it is.
  childRecorder.target = &child;

  SceneObject& parent = t.scene().CreateObject("parent");
  parent.transform().SetPosition({10, 0, 0});
  SceneObject& copy = t.scene().Instantiate(root, &parent.transform());

  auto* copyRoot = copy.GetComponent<Recorder>();
  auto* copyChild = copy.transform().Find("child")->object().GetComponent<Recorder>();
  ASSERT_NE(copyRoot, nullptr);
  ASSERT_NE(copyChild, nullptr);
  EXPECT_NE(copyRoot, &rootRecorder);
  EXPECT_EQ(copyRoot->label, "root");
  EXPECT_EQ(copyRoot->other.get(), copyChild);
  EXPECT_EQ(copyRoot->target.get(), &outside);
  EXPECT_EQ(copyChild->other.get(), copyRoot);
  EXPECT_EQ(copyChild->target.get(), &copyChild->object());
  // Placed by the template's local position under the new parent.
  EXPECT_FLOAT_EQ(copy.transform().position().x, 11);
  // The template's local position (1, 2, 3) is added to the parent's (10, 0, 0), which gives x =
  // 11 and y = 2.
  EXPECT_FLOAT_EQ(copy.transform().position().y, 2);
}

TEST_F(SceneTest, ReparentingKeepsOrDropsTheWorldPose) {
  SceneObject& parent = t.scene().CreateObject("parent");
  parent.transform().SetPosition({5, 0, 0});
  parent.transform().SetRotation(engine::Quaternion::AngleAxis(90, engine::Vector3::up()));
  SceneObject& keep = t.scene().CreateObject("keep");
  keep.transform().SetPosition({1, 2, 3});
  // With true, the world position stays at (1, 2, 3) and the local one is worked out again: under
  // this turned and moved parent it becomes (-3, 2, -4).
  keep.transform().SetParent(&parent.transform(), true);
  EXPECT_NEAR(keep.transform().position().x, 1, 1e-5);
  EXPECT_NEAR(keep.transform().position().z, 3, 1e-5);

  SceneObject& drop = t.scene().CreateObject("drop");
  drop.transform().SetPosition({1, 0, 0});
  // With false, the local position (1, 0, 0) is kept, so the object moves in the world: the
  // parent's turn makes it (0, 0, -1), and its position adds 5 to x.
  drop.transform().SetParent(&parent.transform(), false);
  EXPECT_NEAR(drop.transform().localPosition().x, 1, 1e-6);
  // A quarter turn about up turns +x to -z.
  EXPECT_NEAR(drop.transform().position().x, 5, 1e-5);
  EXPECT_NEAR(drop.transform().position().z, -1, 1e-5);
}

TEST_F(SceneTest, SearchesFollowTheHierarchyAndCreationOrder) {
  SceneObject& root = t.scene().CreateObject("root");
  SceneObject& a = t.scene().CreateObject("a", &root.transform());
  SceneObject& b = t.scene().CreateObject("b", &root.transform());
  SceneObject& hidden = t.scene().CreateObject("hidden", &root.transform());
  hidden.SetActive(false);
  // Added to b before a, so that the order of creation and the order of the hierarchy differ and
  // the searches below can be told apart.
  Recorder& rb = Add(b, "b");
  Recorder& ra = Add(a, "a");
  Add(hidden, "hidden");
  SceneObject& deep = t.scene().CreateObject("deep", &a.transform());

  auto children = root.GetComponentsInChildren<Recorder>();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0], &ra);  // hierarchy order, not creation order
  EXPECT_EQ(root.GetComponentsInChildren<Recorder>(true).size(), 3u);
  // The deep object has no recorder itself, so the search has to climb to its parent a.
  EXPECT_EQ(deep.GetComponentInParent<Recorder>(), &ra);
  EXPECT_EQ(t.scene().FindFirst<Recorder>(), &rb);  // creation order
  EXPECT_EQ(t.scene().Find("root/a/deep"), &deep);
}

// A registry kept up to date must always list what a full search of the scene would find.
TEST_F(SceneTest, ARegistryOfATypeListsWhatASearchFindsThroughEveryChange) {
  SceneObject& root = t.scene().CreateObject("root");
  SceneObject& a = t.scene().CreateObject("a", &root.transform());
  SceneObject& b = t.scene().CreateObject("b");
  Recorder& first = Add(a, "first");
  Recorder& second = Add(b, "second");
  auto expectSameAsSearch = [&](const char* after) {
    SCOPED_TRACE(after);
    std::vector<engine::Component*> searched;
    for (Recorder* r : t.scene().FindAll<Recorder>()) searched.push_back(r);
    // Compares the order as well as the contents, so a component that is enabled again must return
    // to its old place and not to the end.
    EXPECT_EQ(t.scene().Registered<Recorder>(), searched);
  };
  expectSameAsSearch("the first call, which builds the list");
  first.SetEnabled(false);
  expectSameAsSearch("disabling the first");
  first.SetEnabled(true);
  expectSameAsSearch("enabling it again: back in creation order, before the second");
  root.SetActive(false);
  expectSameAsSearch("deactivating its parent");
  root.SetActive(true);
  SceneObject& c = t.scene().CreateObject("c", &a.transform());
  Add(c, "third");
  expectSameAsSearch("reactivating, then adding a third");
  t.scene().DestroyNow(second);
  expectSameAsSearch("destroying the second at once");
  SceneObject& copy = t.scene().Instantiate(root);
  expectSameAsSearch("copying a hierarchy");
  t.scene().DestroyNow(copy);
  // Takes the first recorder, which a holds itself, and the third, which hangs on its child c. The
  // second and the copies have gone already.
  t.scene().DestroyNow(a);
  expectSameAsSearch("destroying objects that hold them");
  // The comparisons show only that the two lists agree; this one fixes the answer itself.
  EXPECT_TRUE(t.scene().Registered<Recorder>().empty());
}

// Warnings write a path straight into their line; it must read as the string an object builds for it.
TEST_F(SceneTest, APathWrittenIntoALineReadsAsTheObjectsHierarchyPath) {
  SceneObject& root = t.scene().CreateObject("Crowd");
  SceneObject& rider = t.scene().CreateObject("Rider 3", &root.transform());
  // An empty name in the middle of the path, next to a name with a space and one of 600
  // characters, covers the shapes a path can take here.
  SceneObject& unnamed = t.scene().CreateObject("", &rider.transform());
  SceneObject& foot = t.scene().CreateObject("LeftFoot", &unnamed.transform());
  SceneObject& longName = t.scene().CreateObject(std::string(600, 'x'), &foot.transform());  // past a stack line
  for (SceneObject* object : {&root, &rider, &unnamed, &foot, &longName})
    EXPECT_EQ(fmt::format("[{0}]", engine::PathText{*object}), "[" + object->HierarchyPath() + "]");
  // Moving foot takes "Rider 3" and the unnamed object out of the path of everything below it, so
  // the text must follow the present hierarchy.
  foot.transform().SetParent(&root.transform());
  EXPECT_EQ(fmt::format("{0}", engine::PathText{longName}), "Crowd/LeftFoot/" + std::string(600, 'x'));
}

}  // namespace
