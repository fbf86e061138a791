/*
 * Plays looping bone rotations on a skeleton. Loading puts a clip's keys in order and makes its
 * length cover them; each update advances and wraps the time, then poses the bones unless culling
 * forbids it. Posing goes through a cached list pairing bones with tracks, rebuilt when the clip,
 * its track storage or the avatar is replaced. Each track also remembers its last answer, so
 * animators sharing a clip at the same instant compute it once.
 */
#include "engine/anim/Animator.h"

#include "engine/core/Log.h"
#include "engine/core/Prefetch.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace engine {

NG_REGISTER(AnimatorClip)
NG_REGISTER(Animator)

Quaternion BoneTrack::Sample(float seconds, float length) const {
  // Written from a const method, so two threads must not sample one track at the same time.
  LastSample& last = last_;
  // Compared by bits, so a NaN never matches and -0 is not 0.
  if (last.keys != keys.data() || last.count != keys.size() || std::bit_cast<uint32_t>(last.seconds) != std::bit_cast<uint32_t>(seconds) ||
      std::bit_cast<uint32_t>(last.length) != std::bit_cast<uint32_t>(length)) {
    last.rotation = Compute(seconds, length);
    last.keys = keys.data();
    last.count = keys.size();
    last.seconds = seconds;
    last.length = length;
  }
  return last.rotation;
}

Quaternion BoneTrack::Compute(float seconds, float length) const {
  if (keys.empty()) return Quaternion::identity();
  if (keys.size() == 1) return keys.front().rotation;
  const Key& first = keys.front();
  const Key& last = keys.back();
  // Before the first key and after the last one the loop blends last -> first across the seam.
  if (seconds < first.time || seconds >= last.time) {
    // For length 2 with keys from 0.25 to 1.75 the seam is 0.5 s: 1.875 s gives t = 0.25, and
    // 0.125 s, past the wrap, gives t = 0.75.
    float seam = length - last.time + first.time;
    float into = seconds >= last.time ? seconds - last.time : seconds + length - last.time;
    float t = seam > 0 ? into / seam : 0.0f;
    return Quaternion::Slerp(last.rotation, first.rotation, t);
  }
  // The range check above guarantees a key on both sides: the first key is not after `seconds` and
  // the last one is, so neither dereference leaves the list.
  auto next = std::upper_bound(keys.begin(), keys.end(), seconds, [](float s, const Key& k) { return s < k.time; });
  const Key& b = *next;
  const Key& a = *(next - 1);
  float span = b.time - a.time;
  return Quaternion::Slerp(a.rotation, b.rotation, span > 0 ? (seconds - a.time) / span : 1.0f);
}

void AnimatorClip::OnLoaded() {
  // Must come first: the loop below calls back() on each track's keys.
  auto empty = std::remove_if(tracks.begin(), tracks.end(), [](const BoneTrack& t) { return t.keys.empty(); });
  if (empty != tracks.end()) {
    Log::Warning("AnimatorClip '{0}': tracks without keys are left out", path());
    tracks.erase(empty, tracks.end());
  }
  float lastKey = 0;
  for (BoneTrack& track : tracks) {
    for (auto& key : track.keys) {
      if (key.time < 0) {
        Log::Warning("AnimatorClip '{0}': a key of '{1}' before 0 s is moved to 0 s", path(), track.path);
        // Done before sorting, so moved keys tie at 0 and keep their list order.
        key.time = 0;
      }
      key.rotation = key.rotation.normalized();
    }
    std::stable_sort(track.keys.begin(), track.keys.end(),
                     [](const BoneTrack::Key& a, const BoneTrack::Key& b) { return a.time < b.time; });
    lastKey = std::max(lastKey, track.keys.back().time);
  }
  // Wrapped time would never reach keys beyond the length, and the seam in Compute could turn
  // negative.
  if (length < lastKey) {
    if (length != 0)
      Log::Warning("AnimatorClip '{0}': length {1} is shorter than its last key; {2} is used", path(), length, lastKey);
    length = lastKey;
  }
}

// Only resets the time; the bones move at the next Pose, which notices the new clip and binds
// again.
void Animator::Play(std::shared_ptr<AnimatorClip> newClip) {
  clip = std::move(newClip);
  time_ = 0;
}

void Animator::Sample(float seconds) {
  float length = clip ? clip->length : 0;
  // Zero length means there is nothing to wrap onto, so time stays at 0. Culling is not consulted
  // here.
  time_ = length > 0 ? Repeat(seconds, length) : 0;
  Pose();
}

bool Animator::isVisible() const {
  // Asked every frame: stops at the first enabled renderer and builds no list.
  bool seen = false;
  detail::VisitHierarchy(object(), false, true, [&](Component& c) {
    auto* renderer = dynamic_cast<Renderer*>(&c);
    return seen = renderer && renderer->enabled();
  });
  return seen;
}

void Animator::Update() {
  if (!clip) return;
  bool visible = cullingMode == AnimatorCullingMode::AlwaysAnimate || isVisible();
  if (!visible && cullingMode == AnimatorCullingMode::CullCompletely) return;
  float length = clip->length;
  // A NaN or infinite speed would spoil time_ for all later frames, so it counts as standing
  // still.
  float rate = std::isfinite(speed) ? speed : 0;
  time_ = length > 0 ? Repeat(time_ + time().deltaTime * rate, length) : 0;
  if (visible) Pose();
}

// Compares addresses and the track count only; editing the bone list of the same avatar does not
// trigger a new binding.
bool Animator::BindingsStale() const {
  return clip.get() != boundClip_ || avatar.get() != boundAvatar_ ||
         (clip && (clip->tracks.data() != boundTracks_ || clip->tracks.size() != boundTrackCount_));
}

// The next frame's first reads: the bindings, and the clip the bones are sampled from.
void Animator::PrefetchForCallback() {
  const char* at = reinterpret_cast<const char*>(bindings_.data());
  // Caps the request at eight 64-byte steps, however many bones there are.
  const size_t bytes = std::min<size_t>(bindings_.size() * sizeof(Binding), 512);
  for (size_t offset = 0; offset < bytes; offset += 64) PrefetchLine(at + offset);
  if (boundClip_) PrefetchLine(boundClip_);
}

void Animator::Bind() {
  bindings_.clear();
  // Recorded before the early returns, so a missing avatar is warned about once per binding
  // instead of on every pose.
  boundClip_ = clip.get();
  boundAvatar_ = avatar.get();
  boundTracks_ = clip ? clip->tracks.data() : nullptr;
  boundTrackCount_ = clip ? clip->tracks.size() : 0;
  if (!clip) return;
  if (!avatar) {
    Log::Warning("[Animator] {0}: no avatar; clip '{1}' poses nothing", object().HierarchyPath(), clip->path());
    return;
  }
  for (const BoneTrack& track : clip->tracks) {
    if (!avatar->HasBone(track.path)) {
      Log::Warning("[Animator] {0}: clip '{1}' animates '{2}', which avatar '{3}' does not list; it is left out",
                   object().HierarchyPath(), clip->path(), track.path, avatar->path());
      continue;
    }
    Transform* bone = transform().Find(track.path);
    if (!bone) {
      Log::Warning("[Animator] {0}: bone '{1}' of avatar '{2}' is missing; clip '{3}' leaves it out",
                   object().HierarchyPath(), track.path, avatar->path(), clip->path());
      continue;
    }
    // Points into the clip's own track list, which is why BindingsStale watches that storage.
    bindings_.push_back({bone, &track, bone});
  }
}

void Animator::Pose() {
  if (BindingsStale()) Bind();
  if (!clip) return;
  // Every bone's life and pose are asked for at once, so a skeleton waits on memory once, not per bone.
  for (const Binding& b : bindings_) {
    PrefetchLine(b.bone.LifeHandle().get());
    Prefetch<sizeof(Transform)>(b.prefetchOnly);
  }
  const float length = clip->length;
  for (size_t i = 0; i < bindings_.size(); ++i) {
    Transform* bone = bindings_[i].bone.get();
    if (!bone) {
      // A destroyed bone: bind again (the others are found anew) and pose from the start.
      Bind();
      // Wraps to the largest size_t, and the loop's ++i brings it back to 0; old indexes mean
      // nothing in the rebuilt list.
      i = static_cast<size_t>(-1);
      continue;
    }
    bone->SetLocalRotation(bindings_[i].track->Sample(time_, length));
  }
}

}  // namespace engine
