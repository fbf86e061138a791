#pragma once

#include "engine/app/SoundDevice.h"
#include "engine/data/Asset.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

/// A sound loaded from a WAV file: interleaved stereo float samples at the output rate.
class AudioClip : public Asset, public SampleSource {
  NG_OBJECT(AudioClip, Asset)

  static constexpr int SampleRate = 44100;
  static constexpr int Channels = 2;

  /// Reads a WAV file (any format SDL reads) and checks it converts; null with a warning naming
  /// the file. The conversion itself waits until the samples are first asked for.
  static std::shared_ptr<AudioClip> LoadWav(const std::filesystem::path& file, const std::string& path);
  /// A clip made in code (tests, generated sounds): mono samples in -1..1 at SampleRate.
  static std::shared_ptr<AudioClip> FromMono(std::string name, const std::vector<float>& mono);

  /// Length in seconds; known from the file, converted or not.
  float length() const { return static_cast<float>(frames()) / SampleRate; }
  size_t frames() const { return frames_; }
  /// The samples at the output rate, converted the first time they are asked for, so a sound that
  /// is never heard (every sound of a headless run) is never converted. Safe from any thread.
  std::shared_ptr<const std::vector<float>> samples() const override;
  bool ready() const override { return ready_.load(std::memory_order_acquire); }

 private:
  /// The file's samples as SDL decoded them, kept until they are converted.
  struct Decoded {
    std::string file;
    std::vector<uint8_t> bytes;
    uint16_t format = 0;
    uint8_t channels = 0;
    int rate = 0;
  };
  size_t frames_ = 0;
  mutable std::once_flag converted_;
  mutable std::unique_ptr<Decoded> decoded_;
  mutable std::shared_ptr<const std::vector<float>> samples_;
  mutable std::atomic<bool> ready_ = false;
};

}  // namespace engine
