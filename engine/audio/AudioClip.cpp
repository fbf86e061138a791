/*
 * Turns WAV files or mono samples into clips of interleaved stereo floats. Loading validates the
 * chunk sizes, lets SDL decode the file, and stores the decoded bytes together with a frame count
 * worked out from them. The costly conversion to the output format waits for the first samples()
 * call, which fills the samples, drops the decoded bytes and then raises the ready flag. Clips
 * made from mono samples skip that path and are ready from the start.
 */
#include "engine/audio/AudioClip.h"

#include "engine/app/Engine.h"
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
// A double, so that the product compared with it is computed in floating point and cannot wrap an
// integer.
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
  // Chunks start after the 12-byte RIFF header. The loop condition guarantees eight header bytes
  // at this offset, so the subtraction below cannot go under zero.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size = le32(at + 4);
    size_t following = bytes.size() - at - 8;
    if (size > following)
      return fmt::format("its \"{}\" chunk claims {} bytes where {} follow",
                         std::string(reinterpret_cast<const char*>(bytes.data() + at), 4), size, following);
    // Chunks are padded to an even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
    at += 8 + static_cast<size_t>(size) + (size & 1);
  }
  return {};
}

// Initialising this constant is what registers the loader; its value carries no information.
const bool kWavLoader = [] {
  Resources::RegisterLoader(".wav", [](const std::filesystem::path& file, const std::string& path, Resources& resources) {
    auto clip = AudioClip::LoadWav(file, path);
    // Converted ahead while the level loads, where there is a device to hear it: not at the first blow.
    if (clip && resources.engine())
      if (SoundDevice* device = resources.engine()->audio()) device->Prepare(clip);
    return std::shared_ptr<Asset>(std::move(clip));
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
  // The size cap above keeps the byte count within int. The argument 1 makes SDL free the stream
  // wrapper, even on failure; the bytes themselves stay owned by fileBytes.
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
  auto decoded = std::make_unique<Decoded>();
  decoded->file = file.string();
  decoded->bytes.assign(buffer, buffer + length);
  decoded->format = spec.format;
  decoded->channels = spec.channels;
  decoded->rate = spec.freq;
  SDL_FreeWAV(buffer);
  // Bytes per frame is sample size times channels. For example, 88200 bytes of 16-bit stereo at
  // 22050 Hz give 88200 / 4 = 22050 source frames, and 22050 * 44100 / 22050 = 44100 output
  // frames, one second. The 64-bit product avoids overflow before the division.
  const uint64_t sourceFrames = length / (SDL_AUDIO_BITSIZE(spec.format) / 8u * std::max<Uint8>(spec.channels, 1));
  auto clip = std::make_shared<AudioClip>();
  clip->SetPath(path);
  clip->frames_ = static_cast<size_t>(sourceFrames * SampleRate / static_cast<uint64_t>(std::max(spec.freq, 1)));
  clip->decoded_ = std::move(decoded);
  return clip;
}

std::shared_ptr<const std::vector<float>> AudioClip::samples() const {
  // Threads that arrive during the conversion block here until it ends, so they all return the
  // same finished buffer.
  std::call_once(converted_, [this] {
    // No decoded bytes means there is nothing to convert, as with a clip from FromMono; samples_
    // stays as it is.
    if (!decoded_) {
      ready_.store(true, std::memory_order_release);
      return;
    }
    const Decoded& d = *decoded_;
    SDL_AudioCVT cvt;
    std::vector<float> converted;
    if (SDL_BuildAudioCVT(&cvt, d.format, d.channels, d.rate, AUDIO_F32SYS, Channels, SampleRate) >= 0) {
      // SDL converts in place and needs room for every stage; left uninitialised, the part it never
      // writes is never touched.
      const size_t room = d.bytes.size() * static_cast<size_t>(std::max(cvt.len_mult, 1));
      auto work = std::make_unique_for_overwrite<Uint8[]>(room);
      std::copy(d.bytes.begin(), d.bytes.end(), work.get());
      cvt.buf = work.get();
      cvt.len = static_cast<int>(d.bytes.size());
      // If the file already has the output format, SDL_ConvertAudio is skipped and the copied
      // bytes are read as floats directly.
      if (!cvt.needed || SDL_ConvertAudio(&cvt) == 0) {
        const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : d.bytes.size();
        const float* first = reinterpret_cast<const float*>(work.get());
        converted.assign(first, first + bytes / sizeof(float));
        // The length was promised from the file; the conversion's rounding does not change it.
        converted.resize(frames_ * Channels, 0.0f);
      }
    }
    if (converted.empty() && frames_ > 0)
      Log::Warning(fmt::format("Sound {} cannot be converted: {}; it plays silent", d.file, SDL_GetError()));
    // After a failed conversion this is an empty vector rather than null, while frames_ keeps the
    // clip's length for timing.
    samples_ = std::make_shared<const std::vector<float>>(std::move(converted));
    decoded_.reset();
    // Stored last: the release pairs with the acquire in ready(), so a thread that sees true also
    // sees samples_ set.
    ready_.store(true, std::memory_order_release);
  });
  return samples_;
}

// Each mono sample is written once per channel: 0.5, -0.25 becomes 0.5, 0.5, -0.25, -0.25, which
// counts as two frames.
std::shared_ptr<AudioClip> AudioClip::FromMono(std::string name, const std::vector<float>& mono) {
  auto samples = std::make_shared<std::vector<float>>();
  samples->reserve(mono.size() * Channels);
  for (float s : mono)
    for (int c = 0; c < Channels; ++c) samples->push_back(s);
  auto clip = std::make_shared<AudioClip>();
  clip->SetPath(std::move(name));
  clip->frames_ = mono.size();
  clip->samples_ = std::move(samples);
  clip->ready_ = true;
  return clip;
}

}  // namespace engine
