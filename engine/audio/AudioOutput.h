#pragma once

#include "engine/app/SoundDevice.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

/// The sound device and its mixer: sums the voices that sources start, each at its own gain, then
/// a limiter keeps the sum below full scale, so many loud voices at once never clip. Headless runs
/// and tests have no device, and sources then play silently with the same timing. Once the device
/// is open a thread of the mixer's own makes (converts) what is not yet made: sounds asked for
/// ahead, and voices started before they were ready, which stay silent until then.
class AudioOutput : public SoundDevice {
 public:
  /// The mixer alone: voices can start at once; nothing is heard until OpenDevice.
  static std::unique_ptr<AudioOutput> Create();
  /// The mixer with its device open; null (with a warning) when no sound device opens.
  static std::unique_ptr<AudioOutput> Open();
  ~AudioOutput() override;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  /// Opens the sound device and starts it (unless paused); false (with a warning) when there is
  /// none. The voices started before it are made on a thread of their own, each heard once ready.
  bool OpenDevice();
  /// OpenDevice on a thread of its own: a sound system that takes a tenth of a second to open
  /// holds up no frame. Voices start meanwhile as before; `opening()` tells how it went.
  void OpenDeviceInBackground();
  enum class Opening { NotAsked, Opening, Open, Failed };
  Opening opening() const { return opening_.load(); }
  /// How long the device took to open, in milliseconds, once `opening()` is Open or Failed.
  double openingMilliseconds() const { return openingMilliseconds_; }

  using SoundDevice::Start;
  uint64_t Start(std::shared_ptr<const SampleSource> source, float volume, bool loop) override;
  void Prepare(std::shared_ptr<const SampleSource> source) override;
  void Stop(uint64_t voice) override;
  void SetPaused(bool paused) override;
  /// Silences the whole mix (with a short fade, so it does not click); voices keep playing.
  void SetMuted(bool muted) override;
  bool muted() const { return muted_; }

  /// Voices started and not yet finished or stopped.
  size_t voices() {
    std::lock_guard lock(mutex_);
    return voices_.size();
  }

  /// Mixes into an interleaved stereo buffer (the device callback; tests call it directly).
  void Mix(float* out, size_t frames);

  /// The limiter holds every sample at or below this magnitude.
  static constexpr float kCeiling = 0.9f;

 private:
  AudioOutput();
  struct Voice {
    uint64_t id;
    // Until `samples` is set the voice is silent and keeps its place.
    std::shared_ptr<const SampleSource> source;
    std::shared_ptr<const std::vector<float>> samples;
    size_t position = 0;
    float volume = 1;
    bool loop = false;
  };
  /// The making thread: voices waiting for their samples first, then the sources asked for ahead,
  /// each made outside the lock.
  void Make();
  /// What Make makes next, under the lock; null when nothing waits.
  std::shared_ptr<const SampleSource> NextToMake();

  std::mutex mutex_;
  std::vector<Voice> voices_;
  std::vector<std::shared_ptr<const SampleSource>> toPrepare_;
  std::condition_variable making_;
  std::thread maker_;
  bool stopMaking_ = false;
  uint64_t nextId_ = 1;
  // Set under `mutex_` once the device runs, so a voice is made either by Start or by `making_`.
  std::atomic<uint32_t> device_ = 0;
  // Pausing and the device's start, which may happen on the opening thread. Never taken in Mix:
  // SDL holds the device's own lock around the callback and while pausing.
  std::mutex deviceMutex_;
  bool paused_ = false;
  std::atomic<Opening> opening_ = Opening::NotAsked;
  double openingMilliseconds_ = 0;
  std::thread openingThread_;
  bool muted_ = false;
  // Mixer state, touched only under the mutex.
  float limiterGain_ = 1;
  float masterGain_ = 1;
};

}  // namespace engine
