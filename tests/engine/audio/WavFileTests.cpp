/*
 * Builds small WAV files in memory, writes them to a temporary folder and loads them back through
 * AudioClip::LoadWav. One test gives it files whose headers or contents cannot be accepted and
 * expects a null clip and a single warning; the other loads a consistent file and checks its
 * length in seconds.
 */
#include "engine/audio/AudioClip.h"
#include "engine/core/FileIO.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::LogLevel;
using testing_support::QuietLog;
using testing_support::TempDir;

namespace {

/// A 16-bit mono PCM file: a "fmt " chunk and a "data" chunk whose stated size may lie.
std::string Wav(uint32_t rate, uint32_t statedDataBytes, size_t actualDataBytes) {
  auto le = [](uint32_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    return out;
  };
  std::string fmt = "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2);
  // Only this size field can lie: the RIFF size below is computed from the bytes really present.
  std::string data = "data" + le(statedDataBytes, 4) + std::string(actualDataBytes, '\x10');
  return "RIFF" + le(static_cast<uint32_t>(4 + fmt.size() + data.size()), 4) + "WAVE" + fmt + data;
}

TEST(WavFiles, FilesThatClaimMoreThanTheyHoldOrWouldGrowHugeAreRefusedNamingTheFile) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"a data chunk that claims 4 GB", Wav(22050, 0xffff7894u, 64), "claims 4294932628 bytes"},
      {"a data chunk one byte short", Wav(22050, 65, 64), "claims 65 bytes where 64 follow"},
      {"one sample a second", Wav(1, 400000, 400000), "would take more than"},
      {"no RIFF header", "text, not sound", "not a RIFF WAVE file"},
  };
  for (const Case& c : cases) {
    // A fresh log for each case lets the count below be exactly 1.
    QuietLog log;
    TempDir dir;
    engine::WriteFileAtomic(dir.path() / "Sound.wav", c.bytes);
    EXPECT_EQ(engine::AudioClip::LoadWav(dir.path() / "Sound.wav", "Sounds/Sound"), nullptr) << c.name;
    ASSERT_EQ(log.Count(LogLevel::Warning), 1) << c.name;
    EXPECT_NE(log.Messages(LogLevel::Warning)[0].find("Sound.wav"), std::string::npos) << c.name;
    EXPECT_NE(log.Messages(LogLevel::Warning)[0].find(c.reason), std::string::npos) << log.Messages()[0];
  }
}

TEST(WavFiles, AnHonestFileLoadsAtTheOutputRate) {
  TempDir dir;
  engine::WriteFileAtomic(dir.path() / "Sound.wav", Wav(22050, 4410, 4410));
  auto clip = engine::AudioClip::LoadWav(dir.path() / "Sound.wav", "Sounds/Sound");
  ASSERT_NE(clip, nullptr);
  // 4410 bytes are 2205 two-byte samples, and 2205 / 22050 is 0.1 seconds.
  EXPECT_NEAR(clip->length(), 0.1, 0.002);
}

}  // namespace
