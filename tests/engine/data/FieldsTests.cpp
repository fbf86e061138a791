/*
 * Checks how a record moves between JSON and a C++ struct through its Fields method. Read parses
 * text into a default Sample, so a refused or absent value shows up as an unchanged default, and
 * warnings are read from a QuietLog. The tests cover refused values, values at the limits of their
 * types, and a full round trip.
 */
#include "engine/data/Fields.h"
#include "engine/data/Json.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using engine::LogLevel;
using testing_support::QuietLog;

namespace {

// The defaults are deliberately not zero or empty, so a field that was wrongly cleared differs
// from one left alone.
struct Sample {
  int32_t count = 7;
  uint8_t small = 3;
  float ratio = 0.5f;
  bool flag = true;
  std::string text = "t";
  engine::Vector3 where{1, 2, 3};
  engine::Color tint{0.1f, 0.2f, 0.3f, 0.4f};
  std::vector<int> list{1};
  std::array<float, 2> pair{1, 2};

  // The same list serves reading and writing, with the visitor deciding the direction. A member
  // left out here would keep its default after a round trip.
  template <class V>
  void Fields(V& v) {
    v("count", count);
    v("small", small);
    v("ratio", ratio);
    v("flag", flag);
    v("text", text);
    v("where", where);
    v("tint", tint);
    v("list", list);
    v("pair", pair);
  }
  // Compares all the members, so a bad value that disturbs a neighbouring field is noticed as
  // well.
  bool operator==(const Sample&) const = default;
};

Sample Read(const std::string& text) {
  Sample sample;
  engine::PlainContext context;
  context.where = "Settings/Sample.json";
  engine::ReadRecord(engine::Json::parse(text), sample, context);
  return sample;
}

// A value that does not fit its field is refused whole, named in a warning with the file, and the
// field keeps its default: a partly read vector or array would be a value no one wrote.
TEST(Fields, AnIllTypedOrOutOfRangeValueIsReportedAndKeepsTheWholeDefault) {
  struct Case {
    const char* json;
    const char* message;
  };
  // The integer cases sit one step outside their ranges: int32_t ends at 2147483647 and uint8_t at
  // 255. In [9, "y", 9] and [5, "six"] a good element comes first, which must not reach the field.
  const Case cases[] = {
      {R"({"count": 2147483648})", "the integer 2147483648 is out of range"},
      {R"({"count": -2147483649})", "the integer -2147483649 is out of range"},
      {R"({"count": 1.5})", "expected an integer, found 1.5"},
      {R"({"small": 256})", "the integer 256 is out of range"},
      {R"({"small": -1})", "the integer -1 is out of range"},
      {R"({"ratio": 1e39})", "is out of range"},
      {R"({"ratio": "half"})", "expected a number, found \"half\""},
      {R"({"flag": 1})", "expected true or false, found 1"},
      {R"({"text": null})", "expected a string, found null"},
      {R"({"where": [1, 2]})", "expected [x, y, z], found [1,2]"},
      {R"({"where": [9, "y", 9]})", "expected a number, found \"y\""},
      {R"({"tint": [1, 1, 1]})", "expected [r, g, b, a]"},
      {R"({"list": {}})", "expected an array, found {}"},
      {R"({"list": [5, "six"]})", "expected an integer, found \"six\""},
      {R"({"pair": [1, 2, 3]})", "expected an array of 2, found [1,2,3]"},
      {R"({"pair": [9, false]})", "expected a number, found false"},
  };
  for (const Case& c : cases) {
    QuietLog log;
    EXPECT_EQ(Read(c.json), Sample{}) << c.json;
    // Stops here on a wrong count, since front() below needs a message to exist.
    ASSERT_EQ(log.Count(LogLevel::Warning), 1) << c.json;
    const std::string line = log.Messages(LogLevel::Warning).front();
    EXPECT_NE(line.find(c.message), std::string::npos) << line;
    EXPECT_NE(line.find("Settings/Sample.json"), std::string::npos) << line;
  }
}

TEST(Fields, ValuesAtTheEdgesOfTheirTypesAreTaken) {
  QuietLog log;
  // The empty list is a real value and must replace the default {1}.
  const Sample sample = Read(R"({"count": -2147483648, "small": 255, "ratio": 3.4028235e38, "list": []})");
  EXPECT_EQ(sample.count, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(sample.small, 255);
  // The largest float written with its shortest digits reads back a hair above it.
  EXPECT_EQ(sample.ratio, std::numeric_limits<float>::max());
  EXPECT_TRUE(sample.list.empty());
  EXPECT_TRUE(log.Messages().empty());
}

TEST(Fields, ARecordWrittenAndReadBackIsTheSameAndFloatsKeepTheirShortDigits) {
  Sample written;
  written.count = -12;
  written.small = 200;
  written.ratio = 0.1f;
  written.flag = false;
  written.text = "日本語";
  written.where = {0.25f, -1, 1e-3f};
  written.list = {4, 5, 6};
  written.pair = {0.3f, 7};
  engine::PlainContext context;
  const engine::Json json = engine::WriteRecord(written, context);
  // Widened to double, 0.1f would print as 0.10000000149011612; the writer has to pick the
  // shortest digits that still give the same float.
  EXPECT_EQ(json["ratio"].dump(), "0.1");
  EXPECT_EQ(json["where"].dump(), "[0.25,-1.0,0.001]");
  QuietLog log;
  // Equality on floats is exact, so the short digits must lose nothing.
  EXPECT_EQ(Read(json.dump()), written);
  EXPECT_TRUE(log.Messages().empty());
}

}  // namespace
