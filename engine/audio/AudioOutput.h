#pragma once

#include "engine/app/SoundDevice.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

/// The sound device and its mixer: sums the voices that sources start, each at its own gain, then
/// a limiter keeps the sum below full scale, so many loud voices at once never clip. Headless runs
/// and tests have no device, and sources then play silently with the same timing.
class AudioOutput : public SoundDevice {
 public:
  /// The mixer alone: voices can start at once; nothing is heard until OpenDevice.
  static std::unique_ptr<AudioOutput> Create();
  /// The mixer with its device open; null (with a warning) when no sound device opens.
  static std::unique_ptr<AudioOutput> Open();
  ~AudioOutput() override;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  /// Opens the sound device and starts it; false (with a warning) when there is none. The voices
  /// started before it are made on a thread of their own, each heard once it is ready.
  bool OpenDevice();

  using SoundDevice::Start;
  uint64_t Start(MakeSamples samples, float volume, bool loop) override;
  void Stop(uint64_t voice) override;
  void SetPaused(bool paused) override;
  /// Silences the whole mix (with a short fade, so it does not click); voices keep playing.
  void SetMuted(bool muted) override;
  bool muted() const { return muted_; }

  /// Mixes into an interleaved stereo buffer (the device callback; tests call it directly).
  void Mix(float* out, size_t frames);

  /// The limiter holds every sample at or below this magnitude.
  static constexpr float kCeiling = 0.9f;

 private:
  AudioOutput() = default;
  struct Voice {
    uint64_t id;
    // Until `samples` is made, `make` makes it; a voice not yet made is silent and keeps its place.
    MakeSamples make;
    std::shared_ptr<const std::vector<float>> samples;
    size_t position = 0;
    float volume = 1;
    bool loop = false;
  };
  /// Makes the samples of every voice still waiting for them, outside the lock.
  void MakeWaitingVoices();

  std::mutex mutex_;
  std::vector<Voice> voices_;
  std::thread making_;
  uint64_t nextId_ = 1;
  uint32_t device_ = 0;
  bool muted_ = false;
  // Mixer state, touched only under the mutex.
  float limiterGain_ = 1;
  float masterGain_ = 1;
};

}  // namespace engine
