#include "engine/audio/AudioOutput.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

#include <SDL.h>

#include <algorithm>

namespace engine {

std::unique_ptr<AudioOutput> AudioOutput::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(fmt::format("No sound device ({}); the game runs silent", SDL_GetError()));
    return nullptr;
  }
  std::unique_ptr<AudioOutput> output(new AudioOutput());
  SDL_AudioSpec want{};
  want.freq = AudioClip::SampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = AudioClip::Channels;
  want.samples = 1024;
  want.userdata = output.get();
  want.callback = [](void* self, Uint8* stream, int bytes) {
    static_cast<AudioOutput*>(self)->Mix(reinterpret_cast<float*>(stream),
                                         static_cast<size_t>(bytes) / (sizeof(float) * AudioClip::Channels));
  };
  output->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (output->device_ == 0) {
    Log::Warning(fmt::format("No sound device ({}); the game runs silent", SDL_GetError()));
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(output->device_, 0);
  return output;
}

AudioOutput::~AudioOutput() {
  if (device_) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

uint64_t AudioOutput::Start(std::shared_ptr<const std::vector<float>> samples, float volume, bool loop) {
  std::lock_guard lock(mutex_);
  uint64_t id = nextId_++;
  voices_.push_back({id, std::move(samples), 0, volume, loop});
  return id;
}

void AudioOutput::Stop(uint64_t voice) {
  std::lock_guard lock(mutex_);
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; }),
                voices_.end());
}

void AudioOutput::SetPaused(bool paused) {
  if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioOutput::Mix(float* out, size_t frames) {
  const size_t count = frames * AudioClip::Channels;
  std::fill(out, out + count, 0.0f);
  std::lock_guard lock(mutex_);
  for (auto& voice : voices_) {
    const auto& samples = *voice.samples;
    for (size_t i = 0; i < count && !samples.empty(); ++i) {
      if (voice.position >= samples.size()) {
        if (!voice.loop) break;
        voice.position = 0;
      }
      out[i] += samples[voice.position++] * voice.volume;
    }
  }
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [](const Voice& v) { return !v.loop && v.position >= v.samples->size(); }),
                voices_.end());
  for (size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
