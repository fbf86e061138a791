#include "engine/audio/AudioClip.h"

#include "engine/core/Log.h"
#include "engine/data/Resources.h"
#include "engine/data/TypeRegistry.h"

#include <SDL.h>

#include <cstring>

namespace engine {

NG_REGISTER(AudioClip)

namespace {
const bool kWavLoader = [] {
  Resources::RegisterLoader(".wav", [](const std::filesystem::path& file, const std::string& path, Resources&) {
    return std::shared_ptr<Asset>(AudioClip::LoadWav(file, path));
  });
  return true;
}();
}  // namespace

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::filesystem::path& file, const std::string& path) {
  SDL_AudioSpec spec;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(file.c_str(), &spec, &buffer, &length)) {
    Log::Warning(fmt::format("Sound {} cannot be read: {}", file.string(), SDL_GetError()));
    return nullptr;
  }
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, Channels, SampleRate) < 0) {
    Log::Warning(fmt::format("Sound {} has a format that cannot be converted: {}", file.string(), SDL_GetError()));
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
