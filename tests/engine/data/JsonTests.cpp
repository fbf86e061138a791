/*
 * Exercises the JSON depth counter and the parser's depth limit, using small texts counted by hand
 * and generated ones at and past the limit.
 */
#include "engine/data/Json.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::LogLevel;
using testing_support::QuietLog;

namespace {

TEST(Json, NestingIsCountedOutsideStringsOnly) {
  struct Case {
    const char* text;
    int depth;
  };
  // In the third text the object, its array, the inner object and the empty array make 4. Brackets
  // inside strings add nothing, and in the last text the doubled backslash is one escaped
  // backslash, so the quote after it does end the string.
  for (const Case& c : {Case{"1", 0}, Case{"[]", 1}, Case{R"({"a": [[1], {"b": []}]})", 4},
                        Case{R"(["[[[[", "\"[[", {"k]": "]]"}])", 2}, Case{R"({"a": "\\"})", 1}})
    EXPECT_EQ(engine::JsonNestingDepth(c.text, 10), c.depth) << c.text;
}

TEST(Json, ADocumentNestedPastTheLimitIsRefusedWithoutBeingBuilt) {
  QuietLog log;
  const int depth = 100000;
  std::string text = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_FALSE(engine::ParseJson(text, "Levels/Deep.json"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Levels/Deep.json"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "nested deeper"));
  // Exactly the limit must still parse, which pins the boundary from the accepting side.
  text = std::string(engine::kMaxJsonDepth, '[') + std::string(engine::kMaxJsonDepth, ']');
  EXPECT_TRUE(engine::ParseJson(text, "Levels/Deep.json"));
}

}  // namespace
