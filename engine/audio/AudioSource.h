#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

#include <memory>

namespace engine {

/// Plays one clip at a time. Whether it is playing follows the clip's length on game
/// time, with or without a sound device, so headless runs behave like windowed ones.
class AudioSource : public Component {
  NG_OBJECT(AudioSource, Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("clip", clip_);
    v("volume", volume_);
    v("loop", loop_);
    v("playOnAwake", playOnAwake_);
  }

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  void SetClip(std::shared_ptr<AudioClip> clip) { clip_ = std::move(clip); }
  float volume() const { return volume_; }
  bool loop() const { return loop_; }

  /// Starts the clip from its beginning (restarting it if it was playing).
  void Play();
  void Stop();
  /// True from Play until the clip's length of game time has passed (always, when looping).
  bool isPlaying() const;

  void Start() override;
  void OnDisabled() override { Stop(); }

 private:
  // CONFIGURATION
  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1;
  bool loop_ = false;
  bool playOnAwake_ = false;

  // RUN TIME STATE
  bool playing_ = false;
  double startTime_ = 0;
  float playingLength_ = 0;
  uint64_t voice_ = 0;
};

}  // namespace engine
