#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FileIO.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

using testing_support::QuietLog;
using testing_support::TempDir;
using testing_support::TestEngine;

namespace {

/// A 16-bit mono PCM WAV file of `seconds` at `rate`, a constant level.
std::string MonoWav(int rate, double seconds, int16_t level) {
  const uint32_t frames = static_cast<uint32_t>(rate * seconds);
  const uint32_t dataBytes = frames * 2;
  std::string out;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto put16 = [&](uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
  };
  out += "RIFF";
  put32(36 + dataBytes);
  out += "WAVEfmt ";
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(static_cast<uint32_t>(rate));
  put32(static_cast<uint32_t>(rate * 2));
  put16(2);
  put16(16);
  out += "data";
  put32(dataBytes);
  for (uint32_t i = 0; i < frames; ++i) put16(static_cast<uint16_t>(level));
  return out;
}

TEST(Audio, AWavResourceLoadsWithItsLengthInSeconds) {
  TempDir root;
  std::filesystem::create_directories(root.path() / "Sounds");
  engine::WriteFileAtomic(root.path() / "Sounds/Hit.wav", MonoWav(22050, 0.5, 8000));
  TestEngine t(1.0 / 60, root.path());
  auto clip = t.engine().resources().Load<engine::AudioClip>("Sounds/Hit");
  ASSERT_NE(clip, nullptr);
  EXPECT_NEAR(clip->length(), 0.5f, 0.002f);
  EXPECT_EQ(clip->path(), "Sounds/Hit");
}

TEST(Audio, AClipsLengthIsKnownBeforeItIsConvertedAndTheConversionKeepsIt) {
  // The length comes from the file, so a run that never hears a sound (headless) times it the same;
  // rates that do not divide the output rate evenly must not change it either.
  struct Case {
    int rate;
    double seconds;
  };
  TempDir root;
  std::filesystem::create_directories(root.path() / "Sounds");
  for (const Case& c : {Case{22050, 0.5}, Case{44100, 0.25}, Case{8000, 0.3}, Case{11025, 0.01}}) {
    SCOPED_TRACE(c.rate);
    const auto file = root.path() / "Sounds" / (std::to_string(c.rate) + ".wav");
    engine::WriteFileAtomic(file, MonoWav(c.rate, c.seconds, 8000));
    auto clip = engine::AudioClip::LoadWav(file, "Sounds/tone");
    ASSERT_NE(clip, nullptr);
    const size_t frames = clip->frames();
    EXPECT_NEAR(clip->length(), c.seconds, 1.0 / c.rate);
    auto samples = clip->samples();
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples->size(), frames * engine::AudioClip::Channels);
    EXPECT_EQ(clip->frames(), frames);
    // Mid-clip both channels carry the file's level.
    const size_t middle = frames / 2 * engine::AudioClip::Channels;
    EXPECT_NEAR((*samples)[middle], 8000.0f / 32768, 0.01f);
    EXPECT_NEAR((*samples)[middle + 1], 8000.0f / 32768, 0.01f);
    EXPECT_EQ(clip->samples(), samples) << "converted once";
  }
}

TEST(Audio, ADamagedWavGivesNoClipAndAWarningNamingTheFile) {
  QuietLog log;
  TempDir root;
  std::filesystem::create_directories(root.path() / "Sounds");
  engine::WriteFileAtomic(root.path() / "Sounds/Broken.wav", std::string("RIFF....not a wave"));
  TestEngine t(1.0 / 60, root.path());
  EXPECT_EQ(t.engine().resources().Load<engine::AudioClip>("Sounds/Broken"), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Broken.wav"));
}

TEST(Audio, ASourceIsPlayingForTheClipsLengthOfGameTimeAndPlayRestartsIt) {
  TestEngine t(0.1);
  auto& source = t.scene().CreateObject("s").AddComponent<engine::AudioSource>();
  source.SetClip(engine::AudioClip::FromMono("tone", std::vector<float>(engine::AudioClip::SampleRate / 2, 0.1f)));
  EXPECT_FALSE(source.isPlaying());
  source.Play();
  t.StepFrames(4);  // 0.4 s of 0.5 s
  EXPECT_TRUE(source.isPlaying());
  source.Play();  // restart
  t.StepFrames(4);
  EXPECT_TRUE(source.isPlaying());
  t.StepFrames(1);
  EXPECT_FALSE(source.isPlaying());

  // Game time holds while the time scale is 0, and so does the sound.
  source.Play();
  t.engine().SetTimeScale(0);
  t.StepFrames(20);
  EXPECT_TRUE(source.isPlaying());
}

TEST(Audio, ASourceWithoutAClipPlaysNothing) {
  TestEngine t;
  auto& source = t.scene().CreateObject("s").AddComponent<engine::AudioSource>();
  source.Play();
  EXPECT_FALSE(source.isPlaying());
}

TEST(Audio, TheMixerAddsVoicesAndStopsAtTheEndOfAClip) {
  // The device callback's mixing, run directly on a mixer without a device.
  auto output = engine::AudioOutput::Create();
  auto a = std::make_shared<std::vector<float>>(8, 0.25f);  // four stereo frames
  auto b = std::make_shared<std::vector<float>>(4, 0.5f);   // two stereo frames
  output->Start(a, 1.0f, false);
  output->Start(b, 0.5f, false);
  std::vector<float> out(12);
  output->Mix(out.data(), 6);
  EXPECT_FLOAT_EQ(out[0], 0.5f);   // 0.25 + 0.5 * 0.5: below the ceiling the limiter does nothing
  EXPECT_FLOAT_EQ(out[4], 0.25f);  // the shorter voice has ended
  EXPECT_FLOAT_EQ(out[8], 0.0f);   // both ended
}

TEST(Audio, AVoiceStartedBeforeTheDeviceOpensIsMadeOnlyOnceItOpens) {
  // Sounds started with the first level must not be converted before the first frame is shown.
  auto output = engine::AudioOutput::Create();
  std::atomic<int> made = 0, stoppedMade = 0;
  output->Start(
      [&] {
        ++made;
        return std::make_shared<const std::vector<float>>(8, 0.25f);
      },
      1.0f, true);
  const uint64_t stopped = output->Start(
      [&] {
        ++stoppedMade;
        return std::make_shared<const std::vector<float>>(8, 0.25f);
      },
      1.0f, true);
  output->Stop(stopped);
  EXPECT_EQ(made, 0);
  ASSERT_TRUE(output->OpenDevice()) << "the tests run on SDL's dummy sound driver";
  for (int i = 0; i < 2000 && made == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(made, 1);
  // Once open, a voice not yet made is made by the mixer's own thread: never on the caller's, where
  // a clip's conversion would hold up the frame.
  std::atomic<int> later = 0;
  std::thread::id madeOn;
  const std::thread::id caller = std::this_thread::get_id();
  output->Start(
      [&] {
        madeOn = std::this_thread::get_id();
        ++later;
        return std::make_shared<const std::vector<float>>(8, 0.25f);
      },
      1.0f, false);
  for (int i = 0; i < 2000 && later == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(later, 1);
  EXPECT_NE(madeOn, caller);
  output.reset();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(stoppedMade, 0) << "a voice stopped before it was heard is never made";
}

TEST(Audio, ALevelsClipsAreConvertedAheadOnlyWhereThereIsADeviceToHearThem) {
  // Converting a hit sound takes about a millisecond: it is done as the clip loads, off the main
  // thread, not at the first blow; a headless run has no device and converts nothing.
  TempDir root;
  std::filesystem::create_directories(root.path() / "Sounds");
  engine::WriteFileAtomic(root.path() / "Sounds/Hit.wav", MonoWav(22050, 0.2, 8000));
  engine::WriteFileAtomic(root.path() / "Sounds/Swing.wav", MonoWav(22050, 0.2, 4000));
  {
    TestEngine silent(1.0 / 60, root.path());
    auto clip = silent.engine().resources().Load<engine::AudioClip>("Sounds/Hit");
    ASSERT_NE(clip, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(clip->ready()) << "converted without a device";
  }
  TestEngine t(1.0 / 60, root.path());
  auto output = engine::AudioOutput::Create();
  engine::AudioOutput* mixer = output.get();
  t.engine().SetAudioOutput(std::move(output));
  // Asked for before the device opens (the first level loads while the window does): made once it is.
  auto hit = t.engine().resources().Load<engine::AudioClip>("Sounds/Hit");
  ASSERT_NE(hit, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(hit->ready()) << "converted before the device opened";
  ASSERT_TRUE(mixer->OpenDevice()) << "the tests run on SDL's dummy sound driver";
  auto swing = t.engine().resources().Load<engine::AudioClip>("Sounds/Swing");
  ASSERT_NE(swing, nullptr);
  for (int i = 0; i < 2000 && !(hit->ready() && swing->ready()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(hit->ready());
  EXPECT_TRUE(swing->ready());
  // Both carry their own level: each was converted from its own file.
  EXPECT_NEAR((*hit->samples())[100], 8000.0f / 32768, 0.01f);
  EXPECT_NEAR((*swing->samples())[100], 4000.0f / 32768, 0.01f);
}

TEST(Audio, ADeviceOpenedInTheBackgroundWhilePausedStaysSilentUntilTheGameResumes) {
  // The game may lose the focus while the device is still opening; it must not start playing then.
  auto output = engine::AudioOutput::Create();
  output->Start(std::make_shared<const std::vector<float>>(8, 0.25f), 1.0f, false);
  output->SetPaused(true);
  output->OpenDeviceInBackground();
  using Opening = engine::AudioOutput::Opening;
  auto waitFor = [](auto done) {
    for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  waitFor([&] { return output->opening() != Opening::Opening; });
  ASSERT_EQ(output->opening(), Opening::Open) << "the tests run on SDL's dummy sound driver";
  // The dummy device asks for a buffer every 23 ms while it runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(output->voices(), 1u) << "mixed while paused";
  output->SetPaused(false);
  waitFor([&] { return output->voices() == 0; });
  EXPECT_EQ(output->voices(), 0u) << "still silent after resuming";
}

/// Stereo square wave of `frames` frames at full scale, `period` frames per cycle.
std::shared_ptr<std::vector<float>> Square(size_t frames, size_t period, float level) {
  auto samples = std::make_shared<std::vector<float>>(frames * 2);
  for (size_t f = 0; f < frames; ++f) (*samples)[2 * f] = (*samples)[2 * f + 1] = (f / (period / 2)) % 2 ? -level : level;
  return samples;
}

TEST(Audio, SixteenLoudVoicesAtOnceStayBelowFullScaleAndStayLoud) {
  // Sixteen full-scale voices sum to 16; the limiter must hold them under the ceiling without
  // muting the mix, and let go again once the crowd has stopped.
  auto output = engine::AudioOutput::Create();
  const size_t frames = 4410;
  for (size_t v = 0; v < 16; ++v) output->Start(Square(frames, 40 + 6 * v, 1.0f), 1.0f, false);
  std::vector<float> out(frames * 2);
  output->Mix(out.data(), frames);
  double sumSquares = 0;
  float peak = 0;
  for (float s : out) {
    ASSERT_TRUE(std::isfinite(s));
    peak = std::max(peak, std::fabs(s));
    sumSquares += double(s) * s;
  }
  EXPECT_LE(peak, engine::AudioOutput::kCeiling);
  EXPECT_GT(std::sqrt(sumSquares / out.size()), 0.2) << "the limiter must duck the mix, not silence it";

  // Afterwards a quiet voice comes back at its own level once the gain has recovered.
  output->Start(Square(44100, 100, 0.3f), 1.0f, false);
  std::vector<float> later(44100 * 2);
  output->Mix(later.data(), 44100);
  EXPECT_NEAR(std::fabs(later.back()), 0.3f, 1e-4f);
}

TEST(Audio, MutingFadesTheMixToSilenceAndUnmutingBringsItBack) {
  auto output = engine::AudioOutput::Create();
  output->Start(Square(44100, 100, 0.5f), 1.0f, true);
  std::vector<float> out(2 * 2205);
  output->SetMuted(true);
  output->Mix(out.data(), 2205);
  EXPECT_GT(std::fabs(out[0]), 0.0f) << "the fade starts from the current level, without a click";
  EXPECT_EQ(out.back(), 0.0f);
  output->SetMuted(false);
  output->Mix(out.data(), 2205);
  EXPECT_NEAR(std::fabs(out.back()), 0.5f, 1e-4f);
}

}  // namespace
