#include "engine/audio/AudioOutput.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace engine {

namespace {
// Room for the voices of a busy fight, so starting one in play does not grow the list.
constexpr size_t kVoiceRoom = 64;

const std::shared_ptr<const std::vector<float>>& Silence() {
  static const auto silence = std::make_shared<const std::vector<float>>();
  return silence;
}
}  // namespace

AudioOutput::AudioOutput() {
  voices_.reserve(kVoiceRoom);
  toPrepare_.reserve(kVoiceRoom);
}

std::unique_ptr<AudioOutput> AudioOutput::Create() { return std::unique_ptr<AudioOutput>(new AudioOutput()); }

std::unique_ptr<AudioOutput> AudioOutput::Open() {
  auto output = Create();
  if (!output->OpenDevice()) return nullptr;
  return output;
}

bool AudioOutput::OpenDevice() {
  if (device_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(fmt::format("No sound device ({}); the game runs silent", SDL_GetError()));
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = AudioClip::SampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = AudioClip::Channels;
  want.samples = 1024;
  want.userdata = this;
  want.callback = [](void* self, Uint8* stream, int bytes) {
    static_cast<AudioOutput*>(self)->Mix(reinterpret_cast<float*>(stream),
                                         static_cast<size_t>(bytes) / (sizeof(float) * AudioClip::Channels));
  };
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device == 0) {
    Log::Warning(fmt::format("No sound device ({}); the game runs silent", SDL_GetError()));
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    device_ = device;
    maker_ = std::thread([this] {
      Make();
      // SDL keeps per-thread state (its error text) that only its own threads free on exit.
      SDL_TLSCleanup();
    });
  }
  std::lock_guard lock(deviceMutex_);
  if (!paused_) SDL_PauseAudioDevice(device, 0);
  return true;
}

void AudioOutput::OpenDeviceInBackground() {
  if (opening_ != Opening::NotAsked) return;
  opening_ = Opening::Opening;
  openingThread_ = std::thread([this] {
    const auto start = std::chrono::steady_clock::now();
    const bool opened = OpenDevice();
    openingMilliseconds_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    opening_ = opened ? Opening::Open : Opening::Failed;
    // SDL keeps per-thread state (its error text) that only its own threads free on exit.
    SDL_TLSCleanup();
  });
}

std::shared_ptr<const SampleSource> AudioOutput::NextToMake() {
  for (const Voice& voice : voices_)
    if (!voice.samples && voice.source) return voice.source;
  while (!toPrepare_.empty()) {
    auto source = std::move(toPrepare_.back());
    toPrepare_.pop_back();
    if (source && !source->ready()) return source;
  }
  return nullptr;
}

void AudioOutput::Make() {
  std::unique_lock lock(mutex_);
  for (;;) {
    std::shared_ptr<const SampleSource> source;
    making_.wait(lock, [&] { return stopMaking_ || (source = NextToMake()); });
    if (stopMaking_) return;
    lock.unlock();
    auto samples = source->samples();
    if (!samples) samples = Silence();
    lock.lock();
    // Every voice of the same sound started meanwhile is ready with it.
    for (auto& voice : voices_)
      if (!voice.samples && voice.source == source) voice.samples = samples;
  }
}

AudioOutput::~AudioOutput() {
  if (openingThread_.joinable()) openingThread_.join();
  {
    std::lock_guard lock(mutex_);
    stopMaking_ = true;
  }
  making_.notify_all();
  if (maker_.joinable()) maker_.join();
  if (device_) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

uint64_t AudioOutput::Start(std::shared_ptr<const SampleSource> source, float volume, bool loop) {
  // A sound made already starts at once; one not yet made is made by the making thread, never on
  // the caller's thread (a clip's conversion would hold up the frame) nor in the device callback.
  std::shared_ptr<const std::vector<float>> samples;
  if (!source || source->ready()) samples = source ? source->samples() : nullptr;
  if (!samples && (!source || source->ready())) samples = Silence();
  bool waiting = false;
  uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    waiting = !samples && source && device_;
    voices_.push_back({id, std::move(source), std::move(samples), 0, volume, loop});
  }
  if (waiting) making_.notify_one();
  return id;
}

void AudioOutput::Prepare(std::shared_ptr<const SampleSource> source) {
  if (!source || source->ready()) return;
  {
    std::lock_guard lock(mutex_);
    toPrepare_.push_back(std::move(source));
  }
  making_.notify_one();
}

void AudioOutput::Stop(uint64_t voice) {
  std::lock_guard lock(mutex_);
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; }),
                voices_.end());
}

void AudioOutput::SetPaused(bool paused) {
  std::lock_guard lock(deviceMutex_);
  paused_ = paused;
  if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioOutput::SetMuted(bool muted) {
  std::lock_guard lock(mutex_);
  muted_ = muted;
}

void AudioOutput::Mix(float* out, size_t frames) {
  const size_t count = frames * AudioClip::Channels;
  std::fill(out, out + count, 0.0f);
  std::lock_guard lock(mutex_);
  for (auto& voice : voices_) {
    // Without a device (a test mixing by hand) nothing else makes the voice.
    if (!voice.samples && !device_) {
      if (voice.source) voice.samples = voice.source->samples();
      if (!voice.samples) voice.samples = Silence();
    }
    if (!voice.samples) continue;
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
                               [](const Voice& v) { return v.samples && !v.loop && v.position >= v.samples->size(); }),
                voices_.end());

  // Limiter per stereo frame: the gain drops at once to what keeps the louder channel at the
  // ceiling and recovers over about a quarter of a second, so a burst of hits ducks the mix
  // instead of clipping it. Mute fades the master gain over about 10 ms.
  const float release = 1.0f / (0.25f * static_cast<float>(AudioClip::SampleRate));
  const float fade = 1.0f / (0.01f * static_cast<float>(AudioClip::SampleRate));
  const float masterTarget = muted_ ? 0.0f : 1.0f;
  for (size_t f = 0; f < frames; ++f) {
    float* frame = out + f * AudioClip::Channels;
    masterGain_ += std::clamp(masterTarget - masterGain_, -fade, fade);
    float peak = 0;
    for (int c = 0; c < AudioClip::Channels; ++c) {
      if (!std::isfinite(frame[c])) frame[c] = 0;
      frame[c] *= masterGain_;
      peak = std::max(peak, std::fabs(frame[c]));
    }
    limiterGain_ = std::min(1.0f, limiterGain_ + release);
    if (peak * limiterGain_ > kCeiling) limiterGain_ = kCeiling / peak;
    for (int c = 0; c < AudioClip::Channels; ++c)
      frame[c] = std::clamp(frame[c] * limiterGain_, -kCeiling, kCeiling);
  }
}

}  // namespace engine
