#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FileIO.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <cstdint>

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
  // The device callback's mixing, run directly on a silent output.
  auto output = engine::AudioOutput::Open();
  if (!output) GTEST_SKIP() << "no sound device, not even the dummy one";
  output->SetPaused(true);
  auto a = std::make_shared<std::vector<float>>(8, 0.25f);  // four stereo frames
  auto b = std::make_shared<std::vector<float>>(4, 0.5f);   // two stereo frames
  output->Start(a, 1.0f, false);
  output->Start(b, 0.5f, false);
  std::vector<float> out(12);
  output->Mix(out.data(), 6);
  EXPECT_FLOAT_EQ(out[0], 0.5f);   // 0.25 + 0.5 * 0.5
  EXPECT_FLOAT_EQ(out[4], 0.25f);  // the shorter voice has ended
  EXPECT_FLOAT_EQ(out[8], 0.0f);   // both ended
}

}  // namespace
