/*
 * Checks the saved play record on its way to disk and back. Save writes compact JSON scrambled
 * with a four-byte salt and a sixteen-letter key; Load undoes this or falls back to index zero and
 * the version its caller asked for. The scrambling is rebuilt here by hand, so a change of format
 * shows even if Save and Load still agree with each other. The fixture uses the test resources and
 * their key, while the key-setting tests build engines of their own. Several tests also fix when a
 * stored file must be left alone: when it cannot be read, or when there is no usable key.
 */
#include "game/loop/PlayData.h"
#include "engine/core/FileIO.h"
#include "tests/game/loop/LoopTestResources.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using engine::LogLevel;
using NewGame::PlayData;
using NewGame::PlayDataKey;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

using Bytes = std::vector<uint8_t>;

/// The key the game ships with, under which every earlier build wrote its files.
constexpr const char* kShippedKey = "r7QmX2vKp9LwT4zN";

/// A file as the game writes it, scrambled by hand.
Bytes Scramble(const std::string& text, const Bytes& salt, const std::string& key) {
  // The salt goes first in the clear, since a reader needs it to rebuild the mask. Each text byte
  // is then XORed with key[j % 16] and salt[j % 4], so applying the same mask again restores the
  // text. The key must have at least 16 characters.
  Bytes out = salt;
  for (size_t j = 0; j < text.size(); ++j)
    out.push_back(static_cast<uint8_t>(text[j]) ^ static_cast<uint8_t>(key[j % 16]) ^ salt[j % 4]);
  return out;
}

class PlayDataTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return t.dataDir() / "ngplaydata"; }
  // A missing or unreadable file becomes empty bytes, which then fail the size or content check of
  // the test.
  Bytes ReadFile() const { return engine::ReadFileBytes(File()).value_or(Bytes{}); }
  void WriteFile(const Bytes& bytes) { engine::WriteFileAtomic(File(), bytes.data(), bytes.size()); }
  /// The key the test resources set, which is not the shipped one.
  std::string Key() { return t.engine().resources().Load<PlayDataKey>(PlayDataKey::kResourcePath)->key; }

  QuietLog log;
  TestEngine t{1.0 / 60, loop_tests::ResourceRoot()};
};

TEST_F(PlayDataTest, WithoutAFileLoadGivesIndexZeroAndTheAskedVersionSilently) {
  for (int32_t version : {1, 3}) {
    PlayData data = PlayData::Load(version);
    EXPECT_EQ(data.levelIndex, 0);
    EXPECT_EQ(data.dataVersion, version);
  }
  // No file is the normal state before the first save, so it must leave no log entry at all.
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PlayDataTest, TheFileIsASaltAndTheCompactTextScrambledWithTheKeyMixedWithIt) {
  // If the two keys were equal, this test could not tell whether Save reads the key setting or
  // uses a fixed key.
  ASSERT_NE(Key(), kShippedKey);
  PlayData data;
  data.levelIndex = 5;
  data.Save();

  const std::string text = R"({"dataVersion":1,"levelIndex":5})";
  Bytes file = ReadFile();
  // The text has 32 characters, so the file has 36 bytes. The check has to be fatal, because the
  // lines below take four salt bytes and index the rest without looking at the size.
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
  // The record did not change between the saves, so the difference comes from a new salt for each
  // one.
  EXPECT_NE(first, second);

  for (const Bytes& file : {first, second}) {
    WriteFile(file);
    // The restart comes after the write, so the record has to come from the file and not from
    // anything the running engine kept.
    t.Restart();
    PlayData loaded = PlayData::Load(1);
    EXPECT_EQ(loaded.levelIndex, 41);
    // The version in the file wins over the 1 passed to Load.
    EXPECT_EQ(loaded.dataVersion, 2);
  }
}

TEST_F(PlayDataTest, AZeroSaltScramblesWithTheKeyItselfAndTheStoredVersionIsKept) {
  const std::string text = R"({"dataVersion":7,"levelIndex":12})";
  Bytes file = Bytes{0, 0, 0, 0};
  std::string key = Key();
  for (size_t j = 0; j < text.size(); ++j) file.push_back(static_cast<uint8_t>(text[j] ^ key[j % 16]));
  WriteFile(file);
  // An XOR with zero changes nothing, so here the mask is the key alone.
  PlayData loaded = PlayData::Load(1);
  EXPECT_EQ(loaded.dataVersion, 7);
  EXPECT_EQ(loaded.levelIndex, 12);
}

TEST_F(PlayDataTest, MembersMissingFromTheStoredRecordKeepTheDefaultsAndExtraOnesAreIgnored) {
  WriteFile(Scramble(R"({"levelIndex":4,"coins":9})", {9, 8, 7, 6}, Key()));
  PlayData loaded = PlayData::Load(3);
  EXPECT_EQ(loaded.levelIndex, 4);
  // The version passed to Load fills in for the one missing from the file, while the stored index
  // is still used.
  EXPECT_EQ(loaded.dataVersion, 3);
}

TEST_F(PlayDataTest, ADamagedFileGivesTheDefaultRecordAndOneExceptionLine) {
  struct Case {
    const char* what;
    Bytes file;
  };
  const Bytes salt{1, 2, 3, 4};
  // The cases fail at different stages: too short for a salt, no text after it, JSON cut off,
  // valid JSON of the wrong shape, and a mask that does not turn the bytes back into the text.
  const std::vector<Case> cases{
      {"three bytes", {1, 2, 3}},
      {"a salt and no body", {1, 2, 3, 4}},
      {"text that is not JSON", Scramble("{\"dataVersion\":1,", salt, Key())},
      {"JSON that holds no record", Scramble("[1,2]", salt, Key())},
      {"a file written under another key", Scramble(R"({"dataVersion":1,"levelIndex":6})", salt, kShippedKey)},
  };
  for (const Case& c : cases) {
    // The count of one below is meant for each case, so lines from the case before must go.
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
  // Save returns nothing and does not throw, so the log is the only place where a caller's failed
  // save shows.
  EXPECT_NO_THROW(data.Save());
  EXPECT_EQ(log.Count(LogLevel::Exception), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Exception, File().string()));
  EXPECT_TRUE(std::filesystem::is_directory(File()));
}

TEST_F(PlayDataTest, DeleteRemovesTheFileAndReportsAFailure) {
  PlayData data;
  data.Save();
  ASSERT_TRUE(std::filesystem::exists(File()));
  PlayData::Delete();
  EXPECT_FALSE(std::filesystem::exists(File()));
  // The log is still empty after this second call, so a caller need not check for the file first.
  PlayData::Delete();  // nothing to delete is no failure
  EXPECT_TRUE(log.Entries().empty());

  // A folder with something in it cannot be removed.
  std::filesystem::create_directories(File() / "occupied");
  PlayData::Delete();
  EXPECT_EQ(log.Count(LogLevel::Exception), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Exception, File().string()));
}

TEST_F(PlayDataTest, AStoredFileThatCannotBeReadIsReportedAndNeverReplaced) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  };
  const std::vector<Case> cases{
      // A link to itself: asking whether the file exists fails, which is not the same as no file.
      {"a file whose existence cannot be checked",
       [](const std::filesystem::path& file) { std::filesystem::create_symlink(file, file); }},
      {"a file that cannot be read",
       [](const std::filesystem::path& file) { std::filesystem::create_directories(file / "inside"); }},
  };
  for (const Case& c : cases) {
    // Clears what the last case left, as the link cannot be created over an existing entry. For a
    // link, this removes the link itself without following it.
    std::filesystem::remove_all(File());
    c.make(File());
    log.Clear();
    PlayData loaded = PlayData::Load(2);
    EXPECT_EQ(loaded.levelIndex, 0) << c.what;
    EXPECT_EQ(loaded.dataVersion, 2) << c.what;
    // The record carries this mark away from Load, and the Save below obeys it even though the
    // index has changed since.
    EXPECT_TRUE(loaded.keepsStoredFile()) << c.what;
    EXPECT_EQ(log.Count(LogLevel::Exception), 1) << c.what;
    EXPECT_TRUE(log.Contains(LogLevel::Exception, File().string())) << c.what;

    loaded.levelIndex = 3;
    loaded.Save();
    // Holding back is a decision and not a failed write, so it is logged as an error and not as an
    // exception.
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << c.what << ": the held-back save is reported";
    // The link test comes first because it looks at the link itself; following a link that points
    // to itself would throw.
    EXPECT_TRUE(std::filesystem::is_symlink(File()) || std::filesystem::is_directory(File() / "inside"))
        << c.what << ": left as it was";
  }
}

TEST(PlayDataIndex, StepsHoldAtTheEndsOfTheRange) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t index, step, expected;
  };
  // Only the step that would overflow is held: kMax + 1 stays kMax, but kMin + 1 moves on as
  // usual. Plain signed addition would be undefined at these ends.
  for (Case c : {Case{0, 1, 1}, Case{-1, 1, 0}, Case{0, -1, -1}, Case{kMax - 1, 1, kMax}, Case{kMax, 1, kMax},
                 Case{kMin, -1, kMin}, Case{kMin, 1, kMin + 1}})
    EXPECT_EQ(PlayData::StepIndex(c.index, c.step), c.expected) << c.index << " + " << c.step;
}

TEST(PlayDataKeySetting, AFileSavedUnderTheShippedKeyLoadsWithTheGamesResources) {
  QuietLog log;
  TestEngine t;
  const Bytes file = Scramble(R"({"dataVersion":1,"levelIndex":23})", {5, 6, 7, 8}, kShippedKey);
  engine::WriteFileAtomic(t.dataDir() / "ngplaydata", file.data(), file.size());
  // An index of 23 can only come from the stored file, since the default is 0. If the key in the
  // game's resources changed, files saved earlier would stop loading and this would fail.
  EXPECT_EQ(PlayData::Load(1).levelIndex, 23);
  EXPECT_TRUE(log.Entries().empty());
}

TEST(PlayDataKeySetting, WithoutAUsableKeyTheDefaultRecordIsPlayedAndTheStoredFileIsKept) {
  struct Case {
    const char* what;
    std::optional<std::string> setting;  // the setting's file text, or none
  };
  // A usable key has exactly 16 characters, all letters or digits. The key with a sign has the
  // right length, so it shows that length alone is not enough.
  const std::vector<Case> cases{
      {"no key setting", std::nullopt},
      {"a key of 15 letters", R"({"type": "PlayDataKey", "key": "r7QmX2vKp9LwT4z"})"},
      {"a key with a sign in it", R"({"type": "PlayDataKey", "key": "r7QmX2vKp9LwT4z-"})"},
      {"an empty key", R"({"type": "PlayDataKey", "key": ""})"},
  };
  for (const Case& c : cases) {
    QuietLog log;
    testing_support::TempDir resources;
    if (c.setting) {
      std::filesystem::create_directories(resources.path() / "Settings");
      engine::WriteFileAtomic(resources.path() / "Settings" / "PlayDataKey.json", *c.setting);
    }
    // The engine is created once the setting is in place, and the temporary folder, declared
    // earlier, outlives it.
    TestEngine t{1.0 / 60, resources.path()};
    // This file is sound under the shipped key, so the default record below is due to the setting
    // and not to damage.
    const Bytes stored = Scramble(R"({"dataVersion":1,"levelIndex":23})", {5, 6, 7, 8}, kShippedKey);
    const std::filesystem::path file = t.dataDir() / "ngplaydata";
    engine::WriteFileAtomic(file, stored.data(), stored.size());

    PlayData loaded = PlayData::Load(4);
    EXPECT_EQ(loaded.levelIndex, 0) << c.what;
    EXPECT_EQ(loaded.dataVersion, 4) << c.what;
    EXPECT_TRUE(log.Contains(LogLevel::Error, "PlayDataKey")) << c.what;
    loaded.levelIndex = 1;
    loaded.Save();
    // This record never went through Load and carries no mark from it, so Save has to check for
    // the key by itself.
    PlayData fresh;
    fresh.Save();
    // The optional makes a deleted file count as a difference too.
    EXPECT_EQ(engine::ReadFileBytes(file), std::optional<Bytes>(stored)) << c.what;
    EXPECT_EQ(log.Count(LogLevel::Exception), 0) << c.what;
  }
}

}  // namespace
