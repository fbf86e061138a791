#pragma once

#include "engine/anim/Avatar.h"
#include "engine/core/Math.h"
#include "engine/data/Asset.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Transform;

/// The local rotation of one bone over time. Between keys the rotation is slerped; the clip loops,
/// so after the last key it blends back to the first one.
struct BoneTrack {
  struct Key {
    /// Seconds from the clip's start.
    float time = 0;
    /// Local rotation (relative to the bone's parent).
    Quaternion rotation = Quaternion::identity();
    template <class V>
    void Fields(V& v) {
      v("time", time);
      v("rotation", rotation);
    }
  };

  BoneTrack() = default;
  BoneTrack(std::string bonePath, std::vector<Key> trackKeys) : path(std::move(bonePath)), keys(std::move(trackKeys)) {}

  /// Bone path below the animator's object, as the avatar lists it.
  std::string path;
  std::vector<Key> keys;

  template <class V>
  void Fields(V& v) {
    v("path", path);
    v("keys", keys);
  }

  /// The track's rotation `seconds` into a clip of `length` seconds (already wrapped into 0..length).
  Quaternion Sample(float seconds, float length) const;

 private:
  // A crowd playing one clip asks every track for the same instant many times a frame: the last
  // answer is kept, for the same keys (by their storage) at the same time and length. Keys are
  // loaded data: one changed in place shows from the next instant sampled.
  struct LastSample {
    LastSample() = default;
    // A copy starts empty: its keys live elsewhere, and the old storage may come back with others.
    LastSample(const LastSample&) {}
    LastSample& operator=(const LastSample&) {
      keys = nullptr;
      return *this;
    }
    const Key* keys = nullptr;
    size_t count = 0;
    float seconds = 0;
    float length = 0;
    Quaternion rotation;
  };
  mutable LastSample last_;
  Quaternion Compute(float seconds, float length) const;
};

/// A looping clip of bone rotations played by an Animator (a walk cycle).
class AnimatorClip : public Asset {
  NG_OBJECT(AnimatorClip, Asset)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("length", length);
    v("tracks", tracks);
  }
  /// Sorts keys, unit-normalises rotations, drops empty tracks, fills in the length.
  void OnLoaded() override;

  /// Seconds of one loop; the last key's time when left at 0.
  float length = 0;
  std::vector<BoneTrack> tracks;
};

/// When an animator stops working on an object nothing draws.
enum class AnimatorCullingMode {
  AlwaysAnimate,         // keeps playing and posing the bones
  CullUpdateTransforms,  // the clip's time runs on but the bones are not posed
  CullCompletely,        // neither time nor pose moves
};

/// Plays a looping clip of bone rotations on the skeleton below its object, every frame on game
/// time. Only the bones its avatar lists are posed. The object counts as visible while an enabled
/// renderer on it or below it is active; the culling mode says what happens while it is not.
class Animator : public Component {
  NG_OBJECT(Animator, Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("avatar", avatar);
    v("clip", clip);
    v("cullingMode", cullingMode);
    v("speed", speed);
  }

  /// Starts `newClip` from its beginning.
  void Play(std::shared_ptr<AnimatorClip> newClip);
  /// Poses the bones at this many seconds into the clip (wrapped onto its length) and keeps that time.
  void Sample(float seconds);
  /// Seconds into the current loop.
  float playbackTime() const { return time_; }
  bool isVisible() const;

  // CONFIGURATION PROPERTIES FOLLOW
  std::shared_ptr<Avatar> avatar;
  std::shared_ptr<AnimatorClip> clip;
  AnimatorCullingMode cullingMode = AnimatorCullingMode::CullUpdateTransforms;
  /// Playback rate; 1 plays the clip at its own pace.
  float speed = 1;

 protected:
  void Update() override;
  void PrefetchForCallback() override;

 private:
  struct Binding {
    Ref<Transform> bone;
    const BoneTrack* track = nullptr;
    const Transform* prefetchOnly = nullptr;  // the bone when bound; only its address is used
  };
  void Bind();
  bool BindingsStale() const;
  void Pose();

  // RUN TIME PROPERTIES FOLLOW
  float time_ = 0;
  std::vector<Binding> bindings_;
  const AnimatorClip* boundClip_ = nullptr;
  const Avatar* boundAvatar_ = nullptr;
  // The bindings point into the clip's track list: a list that grew or moved is bound again.
  const BoneTrack* boundTracks_ = nullptr;
  size_t boundTrackCount_ = 0;
};

}  // namespace engine
