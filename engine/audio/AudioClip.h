#pragma once

#include "engine/data/Asset.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace engine {

/// A sound loaded from a WAV file: interleaved stereo float samples at the output rate.
class AudioClip : public Asset {
  NG_OBJECT(AudioClip, Asset)

  static constexpr int SampleRate = 44100;
  static constexpr int Channels = 2;

  /// Reads a WAV file (any format SDL reads) and converts it; null with a warning naming the file.
  static std::shared_ptr<AudioClip> LoadWav(const std::filesystem::path& file, const std::string& path);
  /// A clip made in code (tests, generated sounds): mono samples in -1..1 at SampleRate.
  static std::shared_ptr<AudioClip> FromMono(std::string name, const std::vector<float>& mono);

  /// Length in seconds.
  float length() const { return static_cast<float>(frames()) / SampleRate; }
  size_t frames() const { return samples_ ? samples_->size() / Channels : 0; }
  std::shared_ptr<const std::vector<float>> samples() const { return samples_; }

 private:
  std::shared_ptr<const std::vector<float>> samples_;
};

}  // namespace engine
