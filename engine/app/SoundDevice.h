#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

/// What a voice plays: interleaved stereo samples at the clip rate, which may be made (a clip
/// converted) the first time they are asked for. A clip is one; so are a test's made-up sounds.
class SampleSource {
 public:
  virtual ~SampleSource() = default;
  /// The samples, made on the first call if need be; safe from any thread.
  virtual std::shared_ptr<const std::vector<float>> samples() const = 0;
  /// True when `samples()` answers at once, with nothing left to make.
  virtual bool ready() const = 0;
};

/// The sound device as the frame loop and the sound sources see it; engine/audio opens
/// the real one (AudioOutput), so the loop needs no audio code of its own.
class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  /// Makes the samples when first asked for (tests count how often).
  using MakeSamples = std::function<std::shared_ptr<const std::vector<float>>()>;

  /// Starts a voice; returns its id for Stop. Starting a ready source allocates nothing, so a
  /// sound per blow costs no heap. A source not yet made is made off the caller's thread, and
  /// only once the device is open, so it costs nothing before the first frame is shown.
  virtual uint64_t Start(std::shared_ptr<const SampleSource> source, float volume, bool loop) = 0;
  /// A voice of samples made by a function or already made (tests, generated sounds); each builds a
  /// source on the heap.
  uint64_t Start(MakeSamples make, float volume, bool loop);
  uint64_t Start(std::shared_ptr<const std::vector<float>> samples, float volume, bool loop);
  /// Makes a source's samples ahead of its first Start, off the caller's thread once the device
  /// is open (a level's sounds as it loads), so the first blow that sounds one waits for nothing.
  virtual void Prepare(std::shared_ptr<const SampleSource> source) { (void)source; }
  virtual void Stop(uint64_t voice) = 0;
  /// Follows the application's pause.
  virtual void SetPaused(bool paused) = 0;
  /// Silences the whole mix; voices keep playing.
  virtual void SetMuted(bool muted) = 0;
};

namespace sound_detail {

/// Samples made by a function, once.
class MadeSamples final : public SampleSource {
 public:
  explicit MadeSamples(SoundDevice::MakeSamples make) : make_(std::move(make)) {}
  std::shared_ptr<const std::vector<float>> samples() const override {
    std::call_once(made_, [this] {
      if (make_) samples_ = make_();
      make_ = nullptr;
      ready_ = true;
    });
    return samples_;
  }
  bool ready() const override { return ready_; }

 private:
  mutable SoundDevice::MakeSamples make_;
  mutable std::once_flag made_;
  mutable std::shared_ptr<const std::vector<float>> samples_;
  mutable std::atomic<bool> ready_ = false;
};

class FixedSamples final : public SampleSource {
 public:
  explicit FixedSamples(std::shared_ptr<const std::vector<float>> samples) : samples_(std::move(samples)) {}
  std::shared_ptr<const std::vector<float>> samples() const override { return samples_; }
  bool ready() const override { return true; }

 private:
  std::shared_ptr<const std::vector<float>> samples_;
};

}  // namespace sound_detail

inline uint64_t SoundDevice::Start(MakeSamples make, float volume, bool loop) {
  return Start(std::shared_ptr<const SampleSource>(std::make_shared<sound_detail::MadeSamples>(std::move(make))),
               volume, loop);
}

inline uint64_t SoundDevice::Start(std::shared_ptr<const std::vector<float>> samples, float volume, bool loop) {
  return Start(std::shared_ptr<const SampleSource>(std::make_shared<sound_detail::FixedSamples>(std::move(samples))),
               volume, loop);
}

}  // namespace engine
