/*
 * Plays timed changes by position: each frame the system hands the elapsed seconds to its
 * top-level tweens, whose Advance turns them into Goto calls that show the state at that moment. A
 * sequence passes its own Goto on to the tweens placed in it, and the system skips those.
 * Finishing, a kill or a lost target clears only the active flag; the sweep after the pass then
 * takes the tween off the list. Finished offset tweens move to a small pool, so a maker must call
 * Reuse first, then fill the keys, then add the tween to the system.
 */
#include "engine/tween/Tween.h"

#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace engine {

Tween& Tween::OnComplete(std::function<void()> callback) {
  onComplete_ = std::move(callback);
  return *this;
}

Tween& Tween::SetEase(Ease ease) {
  ease_ = ease;
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType) {
  // Every negative count is stored as -1, and 0 is raised to 1, so a tween plays at least once.
  loops_ = loops < 0 ? -1 : std::max(loops, 1);
  return *this;
}

Tween& Tween::SetLink(Object& owner) {
  link_ = Ref<Object>(&owner);
  // Tells a tween that was never linked from one whose owner is gone, since the reference alone
  // yields null in both cases.
  linked_ = true;
  return *this;
}

float Tween::Eased(float position) const {
  float d = duration();
  // A tween without length counts as fully played, which puts it at its end value and avoids
  // dividing by zero.
  return Evaluate(ease_, d > 0 ? position / d : 1.0f);
}

void Tween::Kill() { active_ = false; }

void Tween::ResetState() {
  onComplete_ = nullptr;
  ease_ = Ease::Linear;
  loops_ = 1;
  completedLoops_ = 0;
  elapsed_ = 0;
  started_ = false;
  active_ = true;
  nested_ = false;
  linked_ = false;
  link_ = Ref<Object>();
}

void Tween::Complete() {
  if (!active_) return;
  float d = duration();
  // Passing the old position lets a sequence run the callbacks it has not reached yet. Loops still
  // to come are skipped.
  Goto(d, elapsed_, !started_);
  started_ = true;
  elapsed_ = d;
  // A callback run by Goto may have killed the tween, and then the completion callback must not
  // run.
  if (active_) Finish(true);
}

void Tween::Finish(bool runCallback) {
  // Cleared before the callback runs, so a Complete call from inside it returns at once.
  active_ = false;
  if (!runCallback || !onComplete_) return;
  auto callback = std::move(onComplete_);
  // A moved-from function may still hold something, so it is emptied explicitly; this comes before
  // the call, so a callback set during it is kept.
  onComplete_ = nullptr;
  RunLogged(callback);
}

void Tween::Advance(float seconds) {
  if (!active_) return;
  // Must come before any Goto, because the getters and setters may hold plain pointers to the
  // target.
  if ((linked_ && !link_.get()) || !TargetAlive()) {
    active_ = false;
    return;
  }
  float d = duration();
  bool first = !started_;
  started_ = true;
  float previous = elapsed_;
  // Time left over at the end of a loop flows into the next. With a duration of 1, 0.75 elapsed
  // and 0.5 seconds to add, next is 1.25: the loop is shown at 1, then the new one at 0.25.
  float next = previous + std::max(seconds, 0.0f);
  while (active_) {
    if (next < d) {
      Goto(next, previous, first);
      elapsed_ = next;
      return;
    }
    Goto(d, previous, first);
    if (!active_) return;
    ++completedLoops_;
    if (loops_ >= 0 && completedLoops_ >= loops_) {
      elapsed_ = d;
      Finish(true);
      return;
    }
    OnLoopRestart();
    elapsed_ = 0;
    // An empty endless loop would spin forever; it plays once per advance.
    if (d <= 0) return;
    next -= d;
    previous = 0;
    // Lets a sequence callback placed at 0 run again in the new loop.
    first = true;
  }
}

Sequence& Sequence::AppendInterval(float seconds) {
  duration_ += std::max(seconds, 0.0f);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  // A callback takes no time: after an interval of 0.5 it starts at 0.5, and so does whatever is
  // appended next.
  steps_.push_back({duration_, std::move(callback), nullptr});
  return *this;
}

Sequence& Sequence::Append(const TweenHandle& tween) {
  if (!tween) return *this;
  // From now on the system skips this tween and drops it at its next sweep; the step's handle
  // keeps it alive.
  tween->nested_ = true;
  steps_.push_back({duration_, nullptr, tween});
  duration_ += tween->duration();
  return *this;
}

void Sequence::Goto(float position, float previous, bool firstStep) {
  for (Step& step : steps_) {
    if (!active()) return;
    if (step.callback) {
      bool reached = step.start <= position;
      // A callback runs when its start lies after previous and up to position, so one at 0.5 runs
      // on the step from 0.3 to 0.5 but not on the step from 0.5 to 0.7. The first step also
      // includes previous itself, or a callback at 0 would never run.
      bool fresh = firstStep ? step.start >= previous : step.start > previous;
      if (reached && fresh) RunLogged(step.callback);
    } else if (step.tween && step.tween->active() && position >= step.start && step.tween->TargetAlive()) {
      // Converts sequence time to the tween's own time. For a tween of length 0.5 starting at 1, a
      // step from 0.75 to 1.25 becomes 0 to 0.25. Later steps hold it at 0.5, and tweens further
      // down the list write after it.
      float d = step.tween->duration();
      float local = std::min(position - step.start, d);
      float before = std::clamp(previous - step.start, 0.0f, d);
      step.tween->Goto(local, before, !step.tween->started_);
      step.tween->started_ = true;
      step.tween->elapsed_ = local;
    }
  }
}

// Value and offset tweens do not override this: they keep the start captured at their first step,
// so each loop covers the same path.
void Sequence::OnLoopRestart() {
  for (Step& step : steps_)
    if (step.tween) step.tween->OnLoopRestart();
}

OffsetTween::OffsetTween(std::function<Vector3()> getter, std::function<void(Vector3)> setter, std::vector<Key> keys,
                         float seconds, bool snapping, Ref<Object> target)
    : getter_(std::move(getter)), setter_(std::move(setter)), keys_(std::move(keys)), duration_(seconds),
      snapping_(snapping), target_(std::move(target)) {}

void OffsetTween::Reuse(std::function<Vector3()> getter, std::function<void(Vector3)> setter, float seconds,
                        bool snapping, Ref<Object> target) {
  ResetState();
  getter_ = std::move(getter);
  setter_ = std::move(setter);
  keys_.clear();
  duration_ = seconds;
  snapping_ = snapping;
  target_ = std::move(target);
  start_ = Vector3::zero();
  // Makes the next Goto read the start from the new target instead of using the zero set above.
  captured_ = false;
}

void OffsetTween::Goto(float position, float, bool) {
  // Read once, at the first step: a later read would include the offset already applied, and the
  // pushes would pile up.
  if (!captured_) {
    start_ = getter_();
    captured_ = true;
  }
  Vector3 offset;
  if (!keys_.empty()) {
    offset = keys_.back().offset;
    for (size_t i = 0; i < keys_.size(); ++i) {
      // Finds the first key not yet passed, so keys must be in ascending time. Between a key at 1
      // with offset 0 and one at 3 with offset 4, position 2 gives 2. Past the last key its offset
      // holds, and the ease is not used.
      if (position > keys_[i].time) continue;
      if (i == 0) {
        offset = keys_[0].offset;
      } else {
        const Key& a = keys_[i - 1];
        const Key& b = keys_[i];
        float span = b.time - a.time;
        float t = span > 0 ? (position - a.time) / span : 1.0f;
        offset = a.offset + (b.offset - a.offset) * t;
      }
      break;
    }
  }
  Vector3 value = start_ + offset;
  // Rounds the sum, not the offset: start 1.4 plus offset 0.3 shows 2.
  if (snapping_) value = {std::round(value.x), std::round(value.y), std::round(value.z)};
  setter_(value);
}

namespace {
// Kept for reuse: a few at a time are plenty (a shake replaces the last), and a path of 32 keys
// covers the shakes and punches the game makes.
constexpr size_t kKeptOffsetTweens = 8;
// A punch fills vibrato + 3 keys and a shake vibrato + 2, so vibratos up to 29 and 30 fit; beyond
// that the vector grows.
constexpr size_t kKeyRoom = 32;
}  // namespace

namespace {
std::shared_ptr<OffsetTween> NewOffsetTween() {
  auto tween = std::make_shared<OffsetTween>(nullptr, nullptr, std::vector<OffsetTween::Key>{}, 0.0f, false,
                                             Ref<Object>());
  tween->keys().reserve(kKeyRoom);
  return tween;
}
}  // namespace

TweenSystem::TweenSystem(Scene& scene) : scene_(scene) {
  tweens_.reserve(64);
  kept_.reserve(kKeptOffsetTweens);
  // Two made up front: the camera's shake holds its last one while it makes the next.
  for (int i = 0; i < 2; ++i) {
    kept_.push_back(NewOffsetTween());
    // Pool entries are inactive; Reuse makes them active again.
    kept_.back()->Kill();
  }
}

std::shared_ptr<OffsetTween> TweenSystem::TakeOffsetTween() {
  for (size_t i = 0; i < kept_.size(); ++i) {
    // A count of 1 means only the pool holds it. Otherwise someone with an old handle would see
    // their finished tween start playing something else.
    if (kept_[i].use_count() != 1) continue;
    auto tween = std::move(kept_[i]);
    kept_[i] = std::move(kept_.back());
    kept_.pop_back();
    return tween;
  }
  return NewOffsetTween();
}

void TweenSystem::AfterRoutines() { Advance(scene_.time().deltaTime); }

void TweenSystem::Advance(float seconds) {
  // Tweens made during this advance (a callback starting a new one) wait for the next.
  size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    // A copy, because a callback may add a tween and make the list reallocate under a reference.
    TweenHandle tween = tweens_[i];
    if (tween->active() && !tween->nested_) tween->Advance(seconds);
  }
  size_t kept = 0;
  for (TweenHandle& tween : tweens_) {
    if (tween->active() && !tween->nested_) {
      // Closes the gaps while keeping the order. Tweens added during the pass are moved along too.
      tweens_[kept++] = std::move(tween);
      continue;
    }
    // A finished path is kept; it is played again once no handle to it is left anywhere.
    if (!tween->active() && kept_.size() < kKeptOffsetTweens)
      if (auto path = std::dynamic_pointer_cast<OffsetTween>(tween)) kept_.push_back(std::move(path));
    tween = nullptr;
  }
  tweens_.resize(kept);
}

namespace Tweens {

namespace {

template <class T>
std::shared_ptr<T> Started(Scene& scene, std::shared_ptr<T> tween) {
  scene.System<TweenSystem>().Add(tween);
  return tween;
}

Random& RandomFor(Transform& target) {
  // Scenes without an engine share this fixed seed, so their shakes repeat from run to run.
  static Random fallback(1);
  return target.scene().hasEngine() ? target.engine().random() : fallback;
}

}  // namespace

std::shared_ptr<Sequence> NewSequence(Scene& scene) { return Started(scene, std::make_shared<Sequence>()); }

std::shared_ptr<Sequence> NewSequence(Component& owner) {
  auto sequence = NewSequence(owner.scene());
  sequence->SetLink(owner);
  return sequence;
}

TweenHandle MovePosition(Transform& target, Vector3 end, float seconds) {
  Transform* t = &target;
  return Started(target.scene(), std::make_shared<ValueTween<Vector3>>(
                                     [t] { return t->position(); }, [t](Vector3 p) { t->SetPosition(p); }, end,
                                     seconds, Ref<Object>(t)));
}

TweenHandle MoveAnchoredPosition(RectTransform& target, Vector2 end, float seconds) {
  RectTransform* t = &target;
  return Started(target.scene(), std::make_shared<ValueTween<Vector2>>(
                                     [t] { return t->anchoredPosition(); },
                                     [t](Vector2 p) { t->SetAnchoredPosition(p); }, end, seconds, Ref<Object>(t)));
}

TweenHandle PunchScale(Transform& target, Vector3 punch, float seconds, int vibrato, float elasticity) {
  // Swing k peaks halfway through its share of the time; the swings shrink linearly to nothing,
  // and each one after the first goes the other way, as far as the elasticity lets it.
  int swings = std::max(vibrato, 0) + 1;
  float share = seconds / static_cast<float>(swings);
  elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  Transform* t = &target;
  auto tween = target.scene().System<TweenSystem>().TakeOffsetTween();
  tween->Reuse([t] { return t->localScale(); }, [t](Vector3 s) { t->SetLocalScale(s); }, seconds, false,
               Ref<Object>(t));
  std::vector<OffsetTween::Key>& keys = tween->keys();
  keys.push_back({0, Vector3::zero()});
  for (int k = 0; k < swings; ++k) {
    float amplitude = 1 - static_cast<float>(k) / static_cast<float>(swings);
    if (k > 0) amplitude *= (k % 2 == 1 ? -elasticity : elasticity);
    keys.push_back({(static_cast<float>(k) + 0.5f) * share, punch * amplitude});
  }
  keys.push_back({seconds, Vector3::zero()});
  return Started(target.scene(), tween);
}

TweenHandle ShakeLocalPosition(Transform& target, float seconds, Vector3 strength, int vibrato, float randomness,
                               bool snapping, bool fadeOut) {
  Random& random = RandomFor(target);
  int shakes = std::max(vibrato, 1);
  // The extra step leaves time to return to rest: 4 shakes in 1 second peak at 0.2, 0.4, 0.6 and
  // 0.8, and with fading their sizes are 1, 0.75, 0.5 and 0.25.
  float step = seconds / static_cast<float>(shakes + 1);
  Transform* t = &target;
  auto tween = target.scene().System<TweenSystem>().TakeOffsetTween();
  tween->Reuse([t] { return t->localPosition(); }, [t](Vector3 p) { t->SetLocalPosition(p); }, seconds, snapping,
               Ref<Object>(t));
  std::vector<OffsetTween::Key>& keys = tween->keys();
  keys.push_back({0, Vector3::zero()});
  Vector3 direction = random.InsideUnitSphere().normalized();
  if (direction == Vector3::zero()) direction = Vector3::right();
  for (int i = 0; i < shakes; ++i) {
    if (i > 0) {
      // Swing back roughly the way it came, turned by up to `randomness` degrees.
      Vector3 axis = Vector3::Cross(direction, random.InsideUnitSphere()).normalized();
      float angle = random.Range(-randomness, randomness);
      // The axis is perpendicular to the direction, so the swing turns by the whole angle. A
      // sample parallel to the direction gives no axis, and the swing goes straight back.
      direction = axis == Vector3::zero() ? -direction : (Quaternion::AngleAxis(angle, axis) * -direction).normalized();
    }
    float fade = fadeOut ? 1 - static_cast<float>(i) / static_cast<float>(shakes) : 1.0f;
    keys.push_back({step * static_cast<float>(i + 1), Vector3::Scale(direction, strength) * fade});
  }
  keys.push_back({seconds, Vector3::zero()});
  return Started(target.scene(), tween);
}

}  // namespace Tweens

}  // namespace engine
