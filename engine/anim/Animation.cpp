/*
 * Plays keyframed clips on an object and the objects below it. Loading a clip drops short keys and
 * sorts the rest, an order the lookup between keys depends on. Starting a clip shows its first
 * instant at once; each update then adds the frame's time, applies every curve at that moment and
 * lets go of the clip once its length is reached. Which clip is playing is the shared state: with
 * none, sampling and updating do nothing.
 */
#include "engine/anim/Animation.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace engine {

NG_REGISTER(AnimationClip)
NG_REGISTER(Animation)

namespace {

size_t ValueSize(AnimationCurve::Property property) {
  switch (property) {
    case AnimationCurve::Property::AnchoredPosition:
      return 2;
    case AnimationCurve::Property::Scale:
      return 3;
    case AnimationCurve::Property::Color:
      return 4;
    case AnimationCurve::Property::Active:
      return 1;
  }
  return 1;
}

// The curve's value at `seconds`: held before the first and after the last key, blended between.
std::vector<float> ValueAt(const AnimationCurve& curve, float seconds) {
  // Needs at least one key, in time order; Sample skips empty curves before calling.
  const auto& keys = curve.keys;
  if (seconds <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (seconds > keys[i].time) continue;
    const auto& a = keys[i - 1];
    const auto& b = keys[i];
    // Activation steps instead of blending: the earlier key holds until exactly b.time, where b
    // takes over.
    if (curve.property == AnimationCurve::Property::Active) return seconds < b.time ? a.value : b.value;
    float span = b.time - a.time;
    // With keys at 1 s and 3 s, 1.5 s gives t = 0.25.
    float t = span > 0 ? (seconds - a.time) / span : 1.0f;
    std::vector<float> out(a.value.size());
    for (size_t k = 0; k < out.size(); ++k) out[k] = a.value[k] + (b.value[k] - a.value[k]) * t;
    return out;
  }
  return keys.back().value;
}

}  // namespace

void AnimationClip::OnLoaded() {
  for (auto& curve : curves) {
    size_t size = ValueSize(curve.property);
    // Sample indexes the value by property, so a colour key with three floats could not be read.
    // Longer values are kept.
    auto bad = std::remove_if(curve.keys.begin(), curve.keys.end(),
                              [&](const AnimationCurve::Key& key) { return key.value.size() < size; });
    if (bad != curve.keys.end()) {
      Log::Warning("AnimationClip '{0}': keys of '{1}' with fewer than {2} values are left out", path(), curve.path,
                   size);
      curve.keys.erase(bad, curve.keys.end());
    }
    // Stable, so keys sharing a time stay in list order and make a jump: that instant shows the
    // first, later ones blend from the last.
    std::stable_sort(curve.keys.begin(), curve.keys.end(),
                     [](const AnimationCurve::Key& a, const AnimationCurve::Key& b) { return a.time < b.time; });
  }
  // A positive length is kept even when it ends before the last key, which cuts the clip short.
  if (length <= 0)
    for (const auto& curve : curves)
      if (!curve.keys.empty()) length = std::max(length, curve.keys.back().time);
  if (clipName.empty()) clipName = name();
}

std::shared_ptr<AnimationClip> Animation::Find(const std::string& name) const {
  // Null entries are skipped, and the first of several clips with the same name wins.
  for (const auto& clip : clips)
    if (clip && clip->clipName == name) return clip;
  return nullptr;
}

bool Animation::Play() {
  if (defaultClip.empty()) {
    for (const auto& clip : clips)
      if (clip) return Play(clip->clipName);
    Log::Warning("Animation on {0}: there is no clip to play", object().HierarchyPath());
    return false;
  }
  return Play(defaultClip);
}

bool Animation::Play(const std::string& name) {
  auto clip = Find(name);
  if (!clip) {
    Log::Warning("Animation on {0}: there is no clip named '{1}'", object().HierarchyPath(), name);
    return false;
  }
  playing_ = std::move(clip);
  clipTime_ = 0;
  Sample(0);
  return true;
}

// Objects keep the values last applied; nothing is reset.
void Animation::Stop() { playing_ = nullptr; }

void Animation::Sample(float seconds) {
  if (!playing_) return;
  for (const auto& curve : playing_->curves) {
    if (curve.keys.empty() || curve.keys.front().value.size() < ValueSize(curve.property)) continue;
    // Looked up on every sample, so no pointer outlives a destroyed child.
    Transform* target = curve.path.empty() ? &transform() : transform().Find(curve.path);
    if (!target) continue;
    std::vector<float> v = ValueAt(curve, seconds);
    switch (curve.property) {
      case AnimationCurve::Property::AnchoredPosition:
        if (auto* rect = dynamic_cast<RectTransform*>(target)) rect->SetAnchoredPosition({v[0], v[1]});
        break;
      case AnimationCurve::Property::Scale:
        target->SetLocalScale({v[0], v[1], v[2]});
        break;
      case AnimationCurve::Property::Color:
        if (auto* graphic = target->object().GetComponent<Graphic>()) graphic->SetColor({v[0], v[1], v[2], v[3]});
        break;
      case AnimationCurve::Property::Active:
        target->object().SetActive(v[0] > 0.5f);
        break;
    }
  }
}

void Animation::Start() {
  if (playAutomatically && !playing_) Play();
}

void Animation::Update() {
  if (!playing_) return;
  clipTime_ += time().deltaTime;
  // Holds the clip alive through Sample and lets the check below tell whether another clip was
  // started meanwhile, which must not be cleared.
  std::shared_ptr<AnimationClip> clip = playing_;
  // Clamped so the end is shown exactly: for a length of 1 s, a time of 1.03 s samples 1 s.
  Sample(std::min(clipTime_, clip->length));
  if (playing_ == clip && clipTime_ >= clip->length) playing_ = nullptr;
}

}  // namespace engine
