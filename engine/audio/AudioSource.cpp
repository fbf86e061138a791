/*
 * Plays a clip through the engine's sound device if there is one, while isPlaying is judged from
 * game time alone.
 */
#include "engine/audio/AudioSource.h"

#include "engine/app/Engine.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"

namespace engine {

NG_REGISTER(AudioSource)

void AudioSource::Start() {
  if (playOnAwake_) Play();
}

void AudioSource::Play() {
  // Comes before the clip check, so Play without a clip still ends the previous voice.
  Stop();
  if (!clip_) return;
  playing_ = true;
  startTime_ = time().time;
  playingLength_ = clip_->length();
  if (SoundDevice* output = engine().audio())
    voice_ = output->Start(std::shared_ptr<const SampleSource>(clip_), volume_, loop_);
}

void AudioSource::Stop() {
  if (voice_ && object().scene().hasEngine())
    if (SoundDevice* output = engine().audio()) output->Stop(voice_);
  voice_ = 0;
  playing_ = false;
}

bool AudioSource::isPlaying() const {
  if (!playing_) return false;
  if (loop_) return true;
  return time().time - startTime_ < playingLength_;
}

}  // namespace engine
