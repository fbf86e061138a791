#include "engine/audio/AudioClip.h"

#include "engine/core/FileIO.h"
#include "engine/core/Log.h"
#include "engine/data/Resources.h"
#include "engine/data/TypeRegistry.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace engine {

NG_REGISTER(AudioClip)

namespace {

/// Sounds are short effects; anything this large is not one of ours.
constexpr size_t kMaxFileBytes = 64u << 20;
constexpr double kMaxConvertedBytes = 256.0 * (1 << 20);

/// SDL allocates what a chunk's header claims before reading it, so a few bytes that claim
/// gigabytes would be taken at their word: such a file is refused before SDL sees it.
std::string ChunkProblem(const std::vector<unsigned char>& bytes) {
  auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return "it is not a RIFF WAVE file";
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size = le32(at + 4);
    size_t following = bytes.size() - at - 8;
    if (size > following)
      return fmt::format("its \"{}\" chunk claims {} bytes where {} follow",
                         std::string(reinterpret_cast<const char*>(bytes.data() + at), 4), size, following);
    at += 8 + static_cast<size_t>(size) + (size & 1);
  }
  return {};
}

const bool kWavLoader = [] {
  Resources::RegisterLoader(".wav", [](const std::filesystem::path& file, const std::string& path, Resources&) {
    return std::shared_ptr<Asset>(AudioClip::LoadWav(file, path));
  });
  return true;
}();
}  // namespace

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::filesystem::path& file, const std::string& path) {
  std::string problem;
  auto fileBytes = ReadFileBytes(file, &problem);
  if (fileBytes && fileBytes->size() > kMaxFileBytes)
    problem = fmt::format("it is larger than {} bytes", kMaxFileBytes);
  if (fileBytes && problem.empty()) problem = ChunkProblem(*fileBytes);
  if (!problem.empty()) {
    Log::Warning(fmt::format("Sound {} cannot be read: {}", file.string(), problem));
    return nullptr;
  }
  SDL_AudioSpec spec;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(fileBytes->data(), static_cast<int>(fileBytes->size())), 1, &spec, &buffer,
                      &length)) {
    Log::Warning(fmt::format("Sound {} cannot be read: {}", file.string(), SDL_GetError()));
    return nullptr;
  }
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, Channels, SampleRate) < 0) {
    Log::Warning(fmt::format("Sound {} has a format that cannot be converted: {}", file.string(), SDL_GetError()));
    SDL_FreeWAV(buffer);
    return nullptr;
  }
  if (static_cast<double>(length) * std::max(cvt.len_mult, 1) > kMaxConvertedBytes) {
    // A very low sample rate multiplies the samples when converted.
    Log::Warning(fmt::format("Sound {} cannot be used: at {} Hz it would take more than {} bytes", file.string(),
                             spec.freq, kMaxConvertedBytes));
    SDL_FreeWAV(buffer);
    return nullptr;
  }
  std::vector<Uint8> work(static_cast<size_t>(length) * static_cast<size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1));
  std::copy(buffer, buffer + length, work.begin());
  SDL_FreeWAV(buffer);
  cvt.buf = work.data();
  cvt.len = static_cast<int>(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    Log::Warning(fmt::format("Sound {} cannot be converted: {}", file.string(), SDL_GetError()));
    return nullptr;
  }
  size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : length;
  auto samples = std::make_shared<std::vector<float>>(bytes / sizeof(float));
  std::memcpy(samples->data(), work.data(), samples->size() * sizeof(float));
  auto clip = std::make_shared<AudioClip>();
  clip->SetPath(path);
  clip->samples_ = std::move(samples);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromMono(std::string name, const std::vector<float>& mono) {
  auto samples = std::make_shared<std::vector<float>>();
  samples->reserve(mono.size() * Channels);
  for (float s : mono)
    for (int c = 0; c < Channels; ++c) samples->push_back(s);
  auto clip = std::make_shared<AudioClip>();
  clip->SetPath(std::move(name));
  clip->samples_ = std::move(samples);
  return clip;
}

}  // namespace engine
