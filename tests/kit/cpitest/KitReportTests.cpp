/*
 * Writes the files that a kit leaves behind into a temporary folder, has KitReport read them, and
 * checks the JSON and the text it returns. The inputs are the kit's record in preferences.json and
 * two outboxes with one JSON object per line, which may also have an older, rotated part. The
 * report joins them into totals, sessions and play time. Faults in the lines are listed as gaps,
 * apart from files that could not be used, which are listed as problems.
 */
#include "kit/cpitest/KitReport.h"

#include "engine/core/FileIO.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using Vantor::HyperCasual::KitReport;

namespace {

// The packages below use these texts as their tokens. Loops and engagement are counted from such
// packages, as the analytics lines written here hold no event for either.
const KitReport::Tokens kTokens{"sess01", "", "lvlend", "lvloop", "engage"};

// Doubled braces print as single ones. The name and type go in unescaped, so they must be plain
// text, while params is inserted as finished JSON. The newline belongs to the record: a last line
// without it counts as torn.
std::string Event(int seq, int session, double time, const std::string& name, const std::string& type,
                  const std::string& params = "[]") {
  return fmt::format(R"({{"seq":{},"storedAt":"2026-12-24T07:00:00.000Z","session":{},"time":{},"kind":"event",)"
                     R"("event":"{}","type":"{}","params":{}}})",
                     seq, session, time, name, type, params) +
         "\n";
}

// time counts from the start of the session, while playTime carries on from one session to the
// next.
std::string Level(int seq, int session, double time, bool end, int index, double playTime) {
  return Event(seq, session, time, end ? "level_end" : "level_start", end ? "LevelEnd" : "LevelStart",
               fmt::format(R"([{{"name":"level_index","value":{}}},{{"name":"total_play_time","value":{:.1f}}}])", index,
                           playTime));
}

std::string Package(int seq, const std::string& body) {
  return fmt::format(R"({{"seq":{},"storedAt":"2026-12-24T07:00:00.000Z",{}}})", seq, body) + "\n";
}

class KitReportTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& text) { engine::WriteFileAtomic(dir.path() / name, text); }
  void WriteRecord(double playTime, int levels) {
    // The record is JSON kept as text inside JSON, hence the escaped quotes within the doubled
    // braces.
    Write("preferences.json",
          fmt::format(R"({{"Vantor.HyperCasual.CpiTestKit.SaveData": "{{\"totalPlayTime\":{},\"levelIndex\":{}}}"}})",
                      playTime, levels));
  }
  /// Two runs: a first open that completes one level, then a run that completes one and loops.
  void WriteTwoSessions() {
    // Sequence numbers run from 1 to 9 across both sessions, while time starts again at 0.1 in
    // session 2 and total_play_time goes on from 25.0.
    Write("analytics-outbox.jsonl",
          Event(1, 1, 0.1, "vt_first_open", "Custom") + Event(2, 1, 0.1, "vt_session_start", "Custom") +
              Level(3, 1, 0.1, false, 0, 0.0) + Level(4, 1, 20, true, 0, 20.0) + Level(5, 1, 20, false, 1, 20.0) +
              Event(6, 2, 0.1, "vt_session_start", "Custom") + Level(7, 2, 0.1, false, 1, 25.0) +
              Level(8, 2, 10, true, 1, 35.0) + Level(9, 2, 10, false, 2, 35.0));
    Write("attribution-outbox.jsonl",
          Package(1, R"("kind":"start")") + Package(2, R"("kind":"event","token":"sess01")") +
              Package(3, R"("kind":"event","token":"lvlend")") + Package(4, R"("kind":"start")") +
              Package(5, R"("kind":"event","token":"sess01")") + Package(6, R"("kind":"event","token":"engage")") +
              Package(7, R"("kind":"event","token":"lvlend")") + Package(8, R"("kind":"event","token":"lvloop")"));
    WriteRecord(40.0, 2);
  }

  testing_support::TempDir dir;
};

TEST_F(KitReportTest, CountsInstallsSessionsLevelsLoopsAndPlayTimePerSession) {
  WriteTwoSessions();
  const KitReport report = KitReport::Read(dir.path(), kTokens);
  const engine::Json& r = report.json();
  EXPECT_EQ(r["installs"], 1);
  EXPECT_EQ(r["sessions"], 2);
  EXPECT_EQ(r["levelsStarted"], 4);
  EXPECT_EQ(r["levelsEnded"], 2);
  EXPECT_EQ(r["levelLoops"], 1);
  EXPECT_EQ(r["engagementEvents"], 1);
  EXPECT_EQ(r["playTime"]["total"], 40.0) << "the kit's record is the total";
  // Session 1 ran from 0 to where session 2 started (25 s); session 2 from there to the record.
  ASSERT_EQ(r["playTime"]["perSession"].size(), 2u);
  EXPECT_EQ(r["playTime"]["perSession"][0]["playTime"], 25.0);
  EXPECT_EQ(r["playTime"]["perSession"][1]["playTime"], 15.0);
  EXPECT_EQ(r["attributionOutbox"]["byKind"]["starts"], 2);
  EXPECT_FALSE(report.hasGaps());

  const engine::Json& last = r["lastSession"];
  EXPECT_EQ(last["session"], 2);
  std::vector<std::string> events;
  for (const auto& e : last["events"]) events.push_back(e["event"]);
  EXPECT_EQ(events, (std::vector<std::string>{"vt_session_start", "level_start", "level_end", "level_start"}));
  // The outbox holds params as a list of name and value pairs; the report turns them into members
  // that are looked up by name.
  EXPECT_EQ(last["events"][2]["params"]["total_play_time"], 35.0);
  // Packages carry no session number, so the last session is taken to begin at the last "start",
  // which is package 4 of 8.
  EXPECT_EQ(last["attributionPackages"].size(), 5u) << "from the last start on";

  const std::string text = report.ToText();
  for (const char* line : {"Sessions                2", "Levels ended            2", "40.0 s in all",
                           "level_end           level_index=1  total_play_time=35.000", "Gaps\n  none"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(KitReportTest, MissingAndRepeatedNumbersAndDamagedLinesAreGapsButRotatedOutLinesAreNot) {
  struct Case {
    const char* name;
    std::string rotated;
    std::string current;
    std::vector<std::string> gaps;  // expected texts, in order
  };
  const std::string start = R"("kind":"start")";
  // The rotated part comes before the current one, so 1 followed by 5 leaves 2 to 4 missing.
  // Numbering is judged from the oldest line kept, so beginning at 5 is no gap. A damaged line in
  // the middle costs two entries, itself and its lost number, while the torn last line costs one,
  // as no later number shows the loss.
  const std::vector<Case> cases = {
      {"whole", "", Package(1, start) + Package(2, start), {}},
      {"older lines rotated out", Package(5, start), Package(6, start), {}},
      {"lines from before numbering", "", "{\"kind\":\"start\"}\n" + Package(2, start), {}},
      {"one missing", "", Package(1, start) + Package(3, start), {"sequence number 2 is missing"}},
      {"several missing across the rotation", Package(1, start), Package(5, start),
       {"sequence numbers 2 to 4 are missing"}},
      {"stored twice", "", Package(1, start) + Package(2, start) + Package(2, start),
       {"sequence number 2 is stored twice"}},
      {"a damaged line", "", Package(1, start) + "{\"seq\":2,\"ki\n" + Package(3, start),
       {"attribution-outbox.jsonl line 2 is not a whole JSON object", "sequence number 2 is missing"}},
      {"a torn last line", "", Package(1, start) + "{\"seq\":2}", {"attribution-outbox.jsonl line 2 is not a whole JSON object"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A rotated part left by the case before would otherwise be read together with the lines of
    // this one.
    std::filesystem::remove(dir.path() / "attribution-outbox.1.jsonl");
    if (!c.rotated.empty()) Write("attribution-outbox.1.jsonl", c.rotated);
    Write("attribution-outbox.jsonl", c.current);
    const KitReport report = KitReport::Read(dir.path(), kTokens);
    std::vector<std::string> gaps;
    for (const auto& g : report.json()["gaps"]) gaps.push_back(g["text"]);
    EXPECT_EQ(gaps, c.gaps);
    EXPECT_EQ(report.hasGaps(), !c.gaps.empty());
  }
}

TEST_F(KitReportTest, CountsAfterARotationSayTheyCoverOnlyTheLinesKept) {
  // The first open and the start of session 1 went out with an earlier rotation.
  Write("analytics-outbox.1.jsonl", Level(4, 1, 20, true, 0, 20.0) + Level(5, 1, 20, false, 1, 20.0));
  Write("analytics-outbox.jsonl", Level(6, 1, 30, true, 1, 30.0));
  WriteRecord(31.0, 2);
  const KitReport report = KitReport::Read(dir.path(), kTokens);
  const engine::Json& r = report.json();
  EXPECT_EQ(r["installs"], 0);
  EXPECT_EQ(r["analyticsOutbox"]["rotatedOut"], 3);
  EXPECT_TRUE(r["playTime"]["perSession"][0]["partial"].get<bool>());
  EXPECT_EQ(r["playTime"]["perSession"][0]["playTime"], 11.0) << "from the oldest line kept to the record";
  EXPECT_FALSE(report.hasGaps());
  EXPECT_NE(report.ToText().find("oldest 3 lines were rotated out"), std::string::npos) << report.ToText();
}

TEST_F(KitReportTest, TheSameAnalyticsEventStoredTwiceIsAGap) {
  WriteTwoSessions();
  const std::string again = Level(10, 2, 10, true, 1, 35.0);
  Write("analytics-outbox.jsonl", *engine::ReadFileText(dir.path() / "analytics-outbox.jsonl") + again);
  const KitReport report = KitReport::Read(dir.path(), kTokens);
  ASSERT_EQ(report.json()["gaps"].size(), 1u);
  EXPECT_EQ(report.json()["gaps"][0]["text"], "event level_end of session 2 at 10 s is stored twice");
}

TEST_F(KitReportTest, LinesOfTheWrongShapeAreReadAsWhatTheyHoldWithoutStoppingTheReport) {
  // Whole JSON objects whose members have the wrong types, as a foreign or damaged writer leaves them.
  const std::vector<std::string> lines = {
      R"({"seq":1,"kind":7,"event":"vt_first_open"})",
      R"({"seq":2,"kind":"event","event":5,"type":[1],"session":"one","time":"late"})",
      R"({"seq":3,"kind":"event","event":"level_end","type":"LevelEnd","session":1,"params":{"level_index":1}})",
      R"({"seq":4,"kind":"event","event":"level_end","type":"LevelEnd","session":1,"params":[7,{"name":3},)"
      R"({"name":"total_play_time","value":"x"}]})",
      R"({"seq":"5","kind":"event","event":"vt_session_start","type":"Custom","session":1})",
  };
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  Write("analytics-outbox.jsonl", text);
  Write("attribution-outbox.jsonl", Package(1, R"("kind":"event","token":42)") + Package(2, R"("kind":null)"));
  const KitReport report = KitReport::Read(dir.path(), kTokens);
  const engine::Json& r = report.json();
  EXPECT_EQ(r["installs"], 0) << "a line whose kind is not text is no event";
  EXPECT_EQ(r["levelsEnded"], 2);
  EXPECT_EQ(r["sessions"], 2) << "session 1 and the line without a usable session";
  // The last line gives its number as the text "5", which is not accepted as a sequence number.
  EXPECT_EQ(r["analyticsOutbox"]["unnumbered"], 1);
  EXPECT_FALSE(report.ToText().empty());
}

TEST_F(KitReportTest, AnEmptyOrDamagedFolderGivesAReportWithItsProblemsNamed) {
  // Valid JSON on the outside, but the text within has a level index that is not a number, so the
  // record cannot be used. Neither outbox is written, which accounts for the other two names
  // looked for below.
  Write("preferences.json", R"({"Vantor.HyperCasual.CpiTestKit.SaveData": "{\"levelIndex\":\"x\"}"})");
  const KitReport report = KitReport::Read(dir.path(), kTokens);
  const engine::Json& r = report.json();
  // Null instead of zeros keeps an unreadable record apart from a kit that was never played.
  EXPECT_TRUE(r["kitRecord"].is_null());
  EXPECT_EQ(r["sessions"], 0);
  std::string problems = r["problems"].dump();
  for (const char* named : {"preferences.json", "analytics-outbox.jsonl", "attribution-outbox.jsonl"})
    EXPECT_NE(problems.find(named), std::string::npos) << named << " in " << problems;
  EXPECT_NE(report.ToText().find("unknown: no kit record"), std::string::npos);
}

}  // namespace
