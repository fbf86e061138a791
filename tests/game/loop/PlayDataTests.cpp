#include "game/loop/PlayData.h"
#include "engine/core/FileIO.h"
#include "tests/game/loop/LoopTestResources.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using engine::LogLevel;
using NewGame::PlayData;
using NewGame::PlayDataKey;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

using Bytes = std::vector<uint8_t>;

class PlayDataTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return t.dataDir() / "ngplaydata"; }
  Bytes ReadFile() const { return engine::ReadFileBytes(File()).value_or(Bytes{}); }
  void WriteFile(const Bytes& bytes) { engine::WriteFileAtomic(File(), bytes.data(), bytes.size()); }
  /// The key the test resources set, which is not the built-in default.
  std::string Key() { return t.engine().resources().Load<PlayDataKey>(PlayDataKey::kResourcePath)->key; }
  /// A file as the game writes it, scrambled by hand.
  static Bytes Scramble(const std::string& text, const Bytes& salt, const std::string& key) {
    Bytes out = salt;
    for (size_t j = 0; j < text.size(); ++j)
      out.push_back(static_cast<uint8_t>(text[j]) ^ static_cast<uint8_t>(key[j % 16]) ^ salt[j % 4]);
    return out;
  }

  QuietLog log;
  TestEngine t{1.0 / 60, loop_tests::ResourceRoot()};
};

TEST_F(PlayDataTest, WithoutAFileLoadGivesIndexZeroAndTheAskedVersionSilently) {
  for (int32_t version : {1, 3}) {
    PlayData data = PlayData::Load(version);
    EXPECT_EQ(data.levelIndex, 0);
    EXPECT_EQ(data.dataVersion, version);
  }
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PlayDataTest, TheFileIsASaltAndTheCompactTextScrambledWithTheKeyMixedWithIt) {
  ASSERT_NE(Key(), PlayDataKey::kDefaultKey);
  PlayData data;
  data.levelIndex = 5;
  data.Save();

  const std::string text = R"({"dataVersion":1,"levelIndex":5})";
  Bytes file = ReadFile();
  ASSERT_EQ(file.size(), 4 + text.size());
  Bytes salt(file.begin(), file.begin() + 4);
  std::string key = Key();
  std::string unscrambled;
  for (size_t j = 0; j < text.size(); ++j) {
    const uint8_t mixed = static_cast<uint8_t>(key[j % 16]) ^ salt[j % 4];
    unscrambled.push_back(static_cast<char>(file[4 + j] ^ mixed));
  }
  EXPECT_EQ(unscrambled, text);
  // Byte 17 of the text falls on mixed[1]: the key's second letter and the salt's second byte.
  EXPECT_EQ(file[4 + 17], static_cast<uint8_t>(text[17] ^ key[1] ^ salt[1]));
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PlayDataTest, TwoSavesOfOneRecordDifferAndBothLoadBackAfterARestart) {
  PlayData data;
  data.dataVersion = 2;
  data.levelIndex = 41;
  data.Save();
  Bytes first = ReadFile();
  data.Save();
  Bytes second = ReadFile();
  EXPECT_NE(first, second);

  for (const Bytes& file : {first, second}) {
    WriteFile(file);
    t.Restart();
    PlayData loaded = PlayData::Load(1);
    EXPECT_EQ(loaded.levelIndex, 41);
    EXPECT_EQ(loaded.dataVersion, 2);
  }
}

TEST_F(PlayDataTest, AZeroSaltScramblesWithTheKeyItselfAndTheStoredVersionIsKept) {
  const std::string text = R"({"dataVersion":7,"levelIndex":12})";
  Bytes file = Bytes{0, 0, 0, 0};
  std::string key = Key();
  for (size_t j = 0; j < text.size(); ++j) file.push_back(static_cast<uint8_t>(text[j] ^ key[j % 16]));
  WriteFile(file);
  PlayData loaded = PlayData::Load(1);
  EXPECT_EQ(loaded.dataVersion, 7);
  EXPECT_EQ(loaded.levelIndex, 12);
}

TEST_F(PlayDataTest, MembersMissingFromTheStoredRecordKeepTheDefaultsAndExtraOnesAreIgnored) {
  WriteFile(Scramble(R"({"levelIndex":4,"coins":9})", {9, 8, 7, 6}, Key()));
  PlayData loaded = PlayData::Load(3);
  EXPECT_EQ(loaded.levelIndex, 4);
  EXPECT_EQ(loaded.dataVersion, 3);
}

TEST_F(PlayDataTest, ADamagedFileGivesTheDefaultRecordAndOneExceptionLine) {
  struct Case {
    const char* what;
    Bytes file;
  };
  const Bytes salt{1, 2, 3, 4};
  const std::vector<Case> cases{
      {"three bytes", {1, 2, 3}},
      {"a salt and no body", {1, 2, 3, 4}},
      {"text that is not JSON", Scramble("{\"dataVersion\":1,", salt, Key())},
      {"JSON that holds no record", Scramble("[1,2]", salt, Key())},
      {"a file written under the built-in key", Scramble(R"({"dataVersion":1,"levelIndex":6})", salt,
                                                         PlayDataKey::kDefaultKey)},
  };
  for (const Case& c : cases) {
    log.Clear();
    WriteFile(c.file);
    PlayData loaded = PlayData::Load(2);
    EXPECT_EQ(loaded.levelIndex, 0) << c.what;
    EXPECT_EQ(loaded.dataVersion, 2) << c.what;
    EXPECT_EQ(log.Count(LogLevel::Exception), 1) << c.what;
    EXPECT_TRUE(log.Contains(LogLevel::Exception, File().string())) << c.what;
  }
}

TEST_F(PlayDataTest, AFailedSaveIsLoggedAndNothingIsThrown) {
  // A folder in the file's place cannot be replaced by the rename.
  std::filesystem::create_directories(File() / "occupied");
  PlayData data;
  data.levelIndex = 4;
  EXPECT_NO_THROW(data.Save());
  EXPECT_EQ(log.Count(LogLevel::Exception), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Exception, File().string()));
  EXPECT_TRUE(std::filesystem::is_directory(File()));
}

TEST_F(PlayDataTest, DeleteRemovesTheFile) {
  PlayData data;
  data.Save();
  ASSERT_TRUE(std::filesystem::exists(File()));
  PlayData::Delete();
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST(PlayDataKeySetting, TheShippedKeyIsTheDefaultKeySoOlderFilesStillRead) {
  QuietLog log;
  TestEngine t;
  auto setting = t.engine().resources().Load<PlayDataKey>(PlayDataKey::kResourcePath);
  ASSERT_TRUE(setting);
  EXPECT_EQ(setting->key, PlayDataKey::kDefaultKey);
  EXPECT_TRUE(log.Entries().empty());
}

}  // namespace
