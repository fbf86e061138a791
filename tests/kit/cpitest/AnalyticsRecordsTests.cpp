/*
 * Checks the value objects that carry analytics data. A table of inputs goes through the string
 * form of Param, and each result is compared with its expected text and measured by a separate
 * UTF-16 counter. Further tests read back which value a constructor fills and how events hold
 * their name and parameters.
 */
#include "kit/cpitest/Analytics.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using Vantor::HyperCasual::Analytics;

namespace {

/// Length in UTF-16 code units of UTF-8 whose only faults are stray single bytes.
size_t Utf16Units(const std::string& text) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // The first byte gives the length: 0xE3 starts three bytes and counts one unit, 0xF0 starts
    // four and counts two, as a surrogate pair does. A byte such as 0xFF fits no pattern and
    // counts as one. Continuation bytes are not checked.
    size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    units += length == 4 ? 2 : 1;
    i += length;
  }
  return units;
}

std::string Repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

struct CutCase {
  const char* what;
  std::optional<std::string> input;
  std::string expected;
  friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.what; }
};

class StringValueCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(StringValueCut, KeepsAtMost99Utf16UnitsAndNeverSplitsACharacter) {
  const CutCase& c = GetParam();
  Analytics::Param p("arg", c.input);
  // An absent input must still give a set value; asserting it first keeps the dereference below
  // valid.
  ASSERT_TRUE(p.StringValue());
  EXPECT_EQ(*p.StringValue(), c.expected) << c.what;
  EXPECT_LE(Utf16Units(*p.StringValue()), Analytics::kMaxStringUnits);
}

const std::string kHiragana = "\xE3\x81\x82";     // one unit, three bytes
const std::string kAstral = "\xF0\x9F\x90\xB4";    // a surrogate pair: two units, four bytes

// After 98 units a pair would end at unit 100, so it goes, and the "d" behind it is not pulled
// forward into the free unit. After 97 the pair ends at 99 and stays. "\xFF" and "f" are separate
// literals because a hex escape takes in the hex digits that follow it.
INSTANTIATE_TEST_SUITE_P(
    Param, StringValueCut,
    ::testing::Values(CutCase{"120 ASCII characters keep their first 99", Repeat("a", 120), Repeat("a", 99)},
                      CutCase{"exactly 99 are kept whole", Repeat("b", 99), Repeat("b", 99)},
                      CutCase{"an absent string becomes empty", std::nullopt, ""},
                      CutCase{"short strings are unchanged", "short", "short"},
                      CutCase{"three-byte characters count one unit each", Repeat(kHiragana, 120),
                              Repeat(kHiragana, 99)},
                      CutCase{"a pair that would straddle unit 99 is dropped whole",
                              Repeat("c", 98) + kAstral + "d", Repeat("c", 98)},
                      CutCase{"a pair that ends at unit 99 is kept", Repeat("c", 97) + kAstral + "d",
                              Repeat("c", 97) + kAstral},
                      CutCase{"a stray byte counts one unit and is never joined", Repeat("e", 98) + "\xFF" + "f",
                              Repeat("e", 98) + "\xFF"}));

TEST(AnalyticsParam, EachConstructorFillsOnlyItsOwnValueField) {
  Analytics::Param named("level_index", int64_t{3});
  EXPECT_EQ(named.Type(), Analytics::ParamType::Custom);
  EXPECT_EQ(named.ValueType(), Analytics::ValueType::Int);
  EXPECT_EQ(named.CustomName(), "level_index");
  EXPECT_EQ(named.IntValue(), 3);
  EXPECT_EQ(named.FloatValue(), 0);
  EXPECT_EQ(named.StringValue(), std::nullopt);

  Analytics::Param builtIn(Analytics::ParamType::Index, 2.5);
  EXPECT_EQ(builtIn.Type(), Analytics::ParamType::Index);
  EXPECT_EQ(builtIn.ValueType(), Analytics::ValueType::Float);
  EXPECT_EQ(builtIn.CustomName(), std::nullopt);
  EXPECT_EQ(builtIn.IntValue(), 0);
  EXPECT_EQ(builtIn.FloatValue(), 2.5);

  // An absent string given to the string form reads back as empty text, while the nullopt seen
  // above belongs to a parameter of another value type.
  Analytics::Param text(Analytics::ParamType::LevelName, std::optional<std::string>{});
  EXPECT_EQ(text.ValueType(), Analytics::ValueType::String);
  EXPECT_EQ(text.StringValue(), "");
}

TEST(AnalyticsEvent, ATypedEventHasNoNameAndSharesItsParameterArray) {
  auto parameters = Analytics::MakeParams({Analytics::Param("level_index", 1)});
  Analytics::Event typed(Analytics::EventType::LevelEnd, parameters);
  EXPECT_EQ(typed.Type(), Analytics::EventType::LevelEnd);
  EXPECT_EQ(typed.CustomName(), std::nullopt);
  Analytics::Event copy = typed;
  // Comparing addresses, not contents, shows that copying the event did not duplicate the
  // parameters.
  EXPECT_EQ(copy.SharedParameters().get(), parameters.get());

  Analytics::Event custom("vt_error", parameters);
  EXPECT_EQ(custom.Type(), Analytics::EventType::Custom);
  EXPECT_EQ(custom.CustomName(), "vt_error");
}

}  // namespace
