#pragma once

#include "engine/core/Math.h"
#include "engine/data/Object.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Ease.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class RectTransform;
class Transform;

/// A timed change advanced by the scene's tween system on game time. Handles are shared pointers;
/// a killed or finished tween stays a valid handle that reports !active().
class Tween : public std::enable_shared_from_this<Tween> {
 public:
  enum class LoopType { Restart };

  virtual ~Tween() = default;

  /// Runs once when the tween ends by itself or through Complete, never after Kill.
  Tween& OnComplete(std::function<void()> callback);
  Tween& SetEase(Ease ease);
  /// -1 loops forever; each loop restarts from the beginning.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  /// Ties the tween to an object (the component whose callbacks it runs): it dies quietly with it.
  Tween& SetLink(Object& owner);

  /// Stops the tween where it is; the completion callback does not run.
  void Kill();
  /// Jumps to the end, runs the completion callback and stops.
  void Complete();

  bool active() const { return active_; }
  /// Seconds of one loop.
  virtual float duration() const = 0;
  /// Seconds played in the current loop.
  float elapsed() const { return elapsed_; }
  int completedLoops() const { return completedLoops_; }

  /// Moves the tween on by `seconds`; the tween system calls this each frame.
  void Advance(float seconds);

 protected:
  friend class Sequence;
  friend class TweenSystem;

  /// Shows the state at `position` seconds into the loop (eased by the subclass as it needs).
  virtual void Goto(float position, float previous, bool firstStep) = 0;
  /// Called when a loop starts from the beginning again.
  virtual void OnLoopRestart() {}
  /// False once the thing animated is gone; the tween then dies quietly.
  virtual bool TargetAlive() const { return true; }
  float Eased(float position) const;
  /// Back to a fresh tween's state, so a finished one can be played again (the tween system reuses them).
  void ResetState();

 private:
  void Finish(bool runCallback);

  std::function<void()> onComplete_;
  Ease ease_ = Ease::Linear;
  int loops_ = 1;
  int completedLoops_ = 0;
  float elapsed_ = 0;
  bool started_ = false;
  bool active_ = true;
  /// Driven by a sequence instead of the tween system.
  bool nested_ = false;
  bool linked_ = false;
  Ref<Object> link_;
};

using TweenHandle = std::shared_ptr<Tween>;

/// A timeline of intervals and callbacks (and other tweens placed one after another).
class Sequence : public Tween {
 public:
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> callback);
  /// Plays `tween` after what is already appended; the sequence then drives it.
  Sequence& Append(const TweenHandle& tween);

  float duration() const override { return duration_; }

 protected:
  void Goto(float position, float previous, bool firstStep) override;
  void OnLoopRestart() override;

 private:
  struct Step {
    float start = 0;
    std::function<void()> callback;
    TweenHandle tween;
  };
  std::vector<Step> steps_;
  float duration_ = 0;
};

/// A tween of one value between two ends, read and written through functions.
template <class T>
class ValueTween final : public Tween {
 public:
  ValueTween(std::function<T()> getter, std::function<void(T)> setter, T end, float seconds, Ref<Object> target)
      : getter_(std::move(getter)), setter_(std::move(setter)), end_(end), duration_(seconds),
        target_(std::move(target)) {}

  float duration() const override { return duration_; }

 protected:
  void Goto(float position, float, bool) override {
    if (!captured_) {
      start_ = getter_();
      captured_ = true;
    }
    float t = Eased(position);
    setter_(start_ + (end_ - start_) * t);
  }
  bool TargetAlive() const override { return target_.get() != nullptr; }

 private:
  std::function<T()> getter_;
  std::function<void(T)> setter_;
  T start_{};
  T end_;
  float duration_;
  Ref<Object> target_;
  bool captured_ = false;
};

/// A transform property pushed away from its value and brought back along a timed path of offsets.
class OffsetTween : public Tween {
 public:
  /// One point of the path: the offset reached at `time` seconds.
  struct Key {
    float time = 0;
    Vector3 offset;
  };
  OffsetTween(std::function<Vector3()> getter, std::function<void(Vector3)> setter, std::vector<Key> keys,
              float seconds, bool snapping, Ref<Object> target);

  float duration() const override { return duration_; }

  /// Makes a finished tween new again with another path, keeping the room its keys had; `keys()` is
  /// then empty for the caller to fill.
  void Reuse(std::function<Vector3()> getter, std::function<void(Vector3)> setter, float seconds, bool snapping,
             Ref<Object> target);
  std::vector<Key>& keys() { return keys_; }

 protected:
  void Goto(float position, float previous, bool firstStep) override;
  bool TargetAlive() const override { return target_.get() != nullptr; }

 private:
  std::function<Vector3()> getter_;
  std::function<void(Vector3)> setter_;
  std::vector<Key> keys_;
  float duration_;
  bool snapping_;
  Ref<Object> target_;
  Vector3 start_;
  bool captured_ = false;
};

/// Advances every live tween of a scene after routines resume, on the scaled frame time. Finished
/// path tweens (shakes, punches) are kept and played again once no handle to them is left anywhere,
/// so the camera's shake on every kill makes nothing new.
class TweenSystem : public SceneSystem {
 public:
  explicit TweenSystem(Scene& scene);
  void AfterRoutines() override;

  void Add(const TweenHandle& tween) { tweens_.push_back(tween); }
  /// Advances every tween by `seconds` (the frame loop passes the frame's game time).
  void Advance(float seconds);
  /// A path tween to fill and Add: a finished one kept for reuse, or a new one.
  std::shared_ptr<OffsetTween> TakeOffsetTween();

 private:
  Scene& scene_;
  std::vector<TweenHandle> tweens_;
  // Finished path tweens, some perhaps still held by whoever made them.
  std::vector<std::shared_ptr<OffsetTween>> kept_;
};

/// Makers of the tweens the game uses; each starts playing at the next advance of its scene.
namespace Tweens {

std::shared_ptr<Sequence> NewSequence(Scene& scene);
/// A sequence linked to `owner`, which its callbacks belong to.
std::shared_ptr<Sequence> NewSequence(Component& owner);
/// World position to `end`, `seconds` long; it starts from the position at its first step.
TweenHandle MovePosition(Transform& target, Vector3 end, float seconds);
TweenHandle MoveAnchoredPosition(RectTransform& target, Vector2 end, float seconds);
/// Local scale pushed by `punch` and sprung back: `vibrato` swings back and forth, each smaller;
/// `elasticity` (0..1) is how far the swings go past the start value.
TweenHandle PunchScale(Transform& target, Vector3 punch, float seconds, int vibrato, float elasticity);
/// Local position shaken `vibrato` times within `strength` on each axis; each new direction turns at
/// most `randomness` degrees away from the opposite of the last; `fadeOut` shrinks the swings to zero.
/// It ends at the start position.
TweenHandle ShakeLocalPosition(Transform& target, float seconds, Vector3 strength, int vibrato,
                               float randomness, bool snapping, bool fadeOut);

}  // namespace Tweens

}  // namespace engine
