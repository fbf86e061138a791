#pragma once

#include "engine/app/SoundDevice.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

/// The sound device: mixes the voices that sources start. Headless runs and tests have
/// none, and sources then play silently with the same timing.
class AudioOutput : public SoundDevice {
 public:
  /// Null (with a warning) when no sound device opens; the game then runs silent.
  static std::unique_ptr<AudioOutput> Open();
  ~AudioOutput() override;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  uint64_t Start(std::shared_ptr<const std::vector<float>> samples, float volume, bool loop) override;
  void Stop(uint64_t voice) override;
  void SetPaused(bool paused) override;

  /// Mixes into an interleaved stereo buffer (the device callback; tests call it directly).
  void Mix(float* out, size_t frames);

 private:
  AudioOutput() = default;
  struct Voice {
    uint64_t id;
    std::shared_ptr<const std::vector<float>> samples;
    size_t position = 0;
    float volume = 1;
    bool loop = false;
  };
  std::mutex mutex_;
  std::vector<Voice> voices_;
  uint64_t nextId_ = 1;
  uint32_t device_ = 0;
};

}  // namespace engine
