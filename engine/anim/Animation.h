#pragma once

#include "engine/core/Math.h"
#include "engine/data/Asset.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

/// One keyframed property of one object in a clip. Values between keys are blended linearly;
/// activation takes the value of the last key passed.
struct AnimationCurve {
  enum class Property { AnchoredPosition, Scale, Color, Active };
  struct Key {
    float time = 0;
    /// x, y for positions; x, y, z for scales; r, g, b, a for colours; x > 0.5 for active.
    std::vector<float> value;
    template <class V>
    void Fields(V& v) {
      v("time", time);
      v("value", value);
    }
  };

  /// Path of the animated object below the player's object ("" for the object itself).
  std::string path;
  Property property = Property::Scale;
  std::vector<Key> keys;

  template <class V>
  void Fields(V& v) {
    v("path", path);
    v("property", property);
    v("keys", keys);
  }
};

/// A short named clip of an interface element's properties (an overlay popping in).
class AnimationClip : public Asset {
  NG_OBJECT(AnimationClip, Asset)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("clipName", clipName);
    v("length", length);
    v("curves", curves);
  }
  void OnLoaded() override;

  std::string clipName;
  /// Seconds; the last key's time when left at 0.
  float length = 0;
  std::vector<AnimationCurve> curves;
};

/// Plays one of its clips on its object and children, on game time.
class Animation : public Component {
  NG_OBJECT(Animation, Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("clips", clips);
    v("defaultClip", defaultClip);
    v("playAutomatically", playAutomatically);
  }

  /// Plays the default clip (the first one when none is named) from its start.
  bool Play();
  /// Plays the clip of this name from its start; false, with a warning, when there is none.
  bool Play(const std::string& name);
  void Stop();
  bool isPlaying() const { return playing_ != nullptr; }
  const AnimationClip* playingClip() const { return playing_.get(); }

  /// Shows the playing clip at this many seconds from its start (the frame loop does this every frame).
  void Sample(float seconds);

  std::vector<std::shared_ptr<AnimationClip>> clips;
  std::string defaultClip;
  bool playAutomatically = false;

 protected:
  void Start() override;
  void Update() override;

 private:
  std::shared_ptr<AnimationClip> Find(const std::string& name) const;

  // RUN TIME PROPERTIES FOLLOW
  std::shared_ptr<AnimationClip> playing_;
  float clipTime_ = 0;
};

}  // namespace engine
