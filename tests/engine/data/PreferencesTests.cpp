/*
 * Runs the preferences store against real files in temporary folders and compares the values read,
 * the lines logged and the bytes left on disk. QuietLog collects the messages being counted, so it
 * is set up before the store is used. Text built by Nested places values exactly at the depth
 * limit or past it.
 */
#include "engine/core/FileIO.h"
#include "engine/data/Preferences.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::LogLevel;
using testing_support::QuietLog;
using testing_support::TempDir;

namespace {

// Wraps inner in depth arrays: Nested(2) gives [[1]].
std::string Nested(int depth, const std::string& inner = "1") {
  return std::string(static_cast<size_t>(depth), '[') + inner + std::string(static_cast<size_t>(depth), ']');
}

TEST(Preferences, ADocumentNestedPastTheLimitIsKeptAsDamagedAndTheStoreStartsEmpty) {
  // The enclosing object counts as one level, so kMaxDepth arrays inside it are the smallest
  // document past the limit. The larger depths check that the refusal holds far beyond it.
  for (int depth : {engine::Preferences::kMaxDepth, 3000, 60000}) {
    QuietLog log;
    TempDir dir;
    auto file = dir.path() / "preferences.json";
    const std::string text = R"({"Vantor.HyperCasual.CpiTestKit.SaveData": )" + Nested(depth) + "}";
    engine::WriteFileAtomic(file, text);

    engine::Preferences prefs(file);
    prefs.Load();
    EXPECT_FALSE(prefs.HasKey("Vantor.HyperCasual.CpiTestKit.SaveData")) << depth;
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << depth;
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "preferences.json.damaged")) << depth;
    // The damaged copy must match byte for byte, so a player's data can still be recovered from
    // it.
    EXPECT_EQ(engine::ReadFileText(dir.path() / "preferences.json.damaged").value(), text) << "nothing stored is lost";

    prefs.SetInt("count", 1);
    prefs.Save();
    // The new file holds little more than the count. Even the shallowest refused value must not be
    // carried over into it.
    EXPECT_LT(engine::ReadFileText(file).value().size(), 64u) << depth;
  }
}

TEST(Preferences, AFileReadAndWrittenBackKeepsItsSize) {
  TempDir dir;
  auto file = dir.path() / "preferences.json";
  // As the store writes it: one key a line, values compact, nested as deep as allowed.
  const std::string text = "{\n  \"deep\": " + Nested(engine::Preferences::kMaxDepth - 1) +
                           ",\n  \"kit\": \"{\\\"totalPlayTime\\\":1.5,\\\"levelIndex\\\":3}\",\n  \"count\": 7\n}\n";
  engine::WriteFileAtomic(file, text);
  engine::Preferences prefs(file);
  prefs.Load();
  // Without this check, a refused file would show up merely as a puzzling difference in the text.
  ASSERT_TRUE(prefs.HasKey("deep"));
  prefs.Save();
  EXPECT_EQ(engine::ReadFileText(file).value(), text);
}

TEST(Preferences, AValueOfTheWrongTypeGivesTheFallbackAndOneWarningNamingTheKey) {
  TempDir dir;
  auto file = dir.path() / "preferences.json";
  // 4294967296 is 2 to the power 32. Cut down to 32 bits it would read as 0, so getting the
  // fallback 9 shows that the range is checked.
  engine::WriteFileAtomic(file, std::string(R"({"name": 5, "count": "many", "big": 4294967296, "time": [1],
                                                "right": 2})"));
  struct Case {
    const char* key;
    // Reads the key with the getter under test and checks the fallback itself, as the getters
    // return different types.
    std::function<void(engine::Preferences&)> get;
  };
  const Case cases[] = {
      {"name", [](engine::Preferences& p) { EXPECT_EQ(p.GetString("name", "fallback"), "fallback"); }},
      {"count", [](engine::Preferences& p) { EXPECT_EQ(p.GetInt("count", -3), -3); }},
      {"big", [](engine::Preferences& p) { EXPECT_EQ(p.GetInt("big", 9), 9); }},
      {"time", [](engine::Preferences& p) { EXPECT_EQ(p.GetFloat("time", 0.5f), 0.5f); }},
  };
  for (const Case& c : cases) {
    QuietLog log;
    // A new store for each case, so a warning already given for one key cannot hide or add to that
    // of another.
    engine::Preferences prefs(file);
    prefs.Load();
    // Read twice on purpose: the second read must return the fallback again without a second
    // warning.
    c.get(prefs);
    c.get(prefs);
    // Has to stop the test on failure, because the next line takes the first message by index.
    ASSERT_EQ(log.Count(LogLevel::Warning), 1) << c.key;
    EXPECT_NE(log.Messages(LogLevel::Warning)[0].find(std::string("\"") + c.key + "\""), std::string::npos)
        << log.Messages(LogLevel::Warning)[0];
    EXPECT_EQ(prefs.GetInt("right"), 2);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "a value of the right type is read silently";
  }
}

}  // namespace

namespace {

TEST(Preferences, AValueThatCannotBeWrittenIsLoggedAndTheStoredFileKept) {
  QuietLog log;
  TempDir dir;
  auto file = dir.path() / "preferences.json";
  engine::Preferences prefs(file);
  prefs.SetInt("count", 1);
  prefs.Save();
  // Taken after a good save, this is the text that the failing save must leave untouched.
  const std::string stored = engine::ReadFileText(file).value();
  prefs.SetString("name", std::string("\xff\xfe", 2));  // not UTF-8, so not JSON text
  // The failure must end inside Save as one line of level Exception; the caller sees no throw.
  EXPECT_NO_THROW(prefs.Save());
  EXPECT_EQ(log.Count(LogLevel::Exception), 1);
  EXPECT_EQ(engine::ReadFileText(file).value(), stored);
}

}  // namespace
