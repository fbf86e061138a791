/*
 * Reads what a marketing-test run left in its data folder and sums it up as one JSON report, which
 * can also be printed as text. Read takes the kit's record from the preferences, then the
 * analytics and the attribution outbox, each through ReadOutbox and CheckSequence. All of these
 * steps add to two shared lists: gaps for damaged, missing or repeated lines, and problems for
 * files or records that could not be used. ToText only formats the finished JSON and depends on
 * the members Read puts there.
 */
#include "kit/cpitest/KitReport.h"

#include "engine/core/FileIO.h"
#include "kit/cpitest/CpiTestKit.h"
#include "services/analytics/AnalyticsStore.h"
#include "services/attribution/OutboxAttributionClient.h"
#include "services/outbox/JsonLinesOutbox.h"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <set>

namespace Vantor::HyperCasual {
namespace {

/// One outbox's lines, the rotated file's first, with what is wrong with them.
struct OutboxLines {
  // Holds only lines that parsed as whole objects, so later code can look up members without
  // checking the type again.
  std::vector<engine::Json> lines;
  // One entry for each file that could be read, with its name, size and count of whole lines.
  engine::Json files = engine::Json::array();
};

// Splits each file at its newlines and parses the pieces one by one, so a damaged line costs only
// itself. Damage goes to `gaps`; a file that is absent or unreadable goes to `problems`.
OutboxLines ReadOutbox(const std::filesystem::path& file, engine::Json& gaps, engine::Json& problems) {
  OutboxLines result;
  const std::string name = file.filename().string();
  // The rotated file holds the older lines. Reading it first keeps the sequence numbers rising
  // across both files, as CheckSequence expects.
  for (const auto& path : {services::JsonLinesOutbox::RotatedPath(file), file}) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    const std::optional<std::string> text = engine::ReadFileText(path);
    if (!text) {
      problems.push_back(fmt::format("{} cannot be read", path.string()));
      continue;
    }
    engine::Json entry = {{"file", path.filename().string()}, {"bytes", text->size()}, {"lines", 0}};
    size_t at = 0;
    int number = 0;
    while (at < text->size()) {
      size_t end = text->find('\n', at);
      // A last line without its newline counts as torn and is reported as damaged, even if its
      // text happens to parse.
      const bool torn = end == std::string::npos;
      if (torn) end = text->size();
      const std::string line = text->substr(at, end - at);
      // After a torn line this lies past the end of the text, which ends the loop.
      at = end + 1;
      // Counted before blank lines are skipped, so the number in a message matches the line's
      // place in the file.
      ++number;
      if (line.empty()) continue;
      // With exceptions off, bad text gives a discarded value, which is_object() turns down below.
      engine::Json parsed = engine::Json::parse(line, nullptr, false);
      if (!parsed.is_object() || torn) {
        gaps.push_back({{"outbox", name},
                        {"kind", "damaged"},
                        {"text", fmt::format("{} line {} is not a whole JSON object", path.filename().string(), number)}});
        continue;
      }
      entry["lines"] = entry["lines"].get<int>() + 1;
      result.lines.push_back(std::move(parsed));
    }
    result.files.push_back(std::move(entry));
  }
  if (result.files.empty()) problems.push_back(fmt::format("no {} in the data folder", name));
  return result;
}

/// Missing and repeated sequence numbers; lines older than the rotated file are no gap.
void CheckSequence(const std::string& name, const std::vector<engine::Json>& lines, engine::Json& gaps,
                   engine::Json& outbox) {
  // Finds repeats wherever they stand, while `previous` holds the highest number so far. For 5, 6,
  // 9, 9, 7 the results are: 4 rotated out, 7 to 8 missing, 9 stored twice, and 7 out of order
  // after 9.
  std::set<uint64_t> seen;
  std::optional<uint64_t> previous;
  uint64_t unnumbered = 0;
  for (const auto& line : lines) {
    // The parser stores whole numbers from zero up as unsigned, so a negative, fractional or text
    // value counts as unnumbered.
    if (!line.contains("seq") || !line["seq"].is_number_unsigned()) {
      ++unnumbered;
      continue;
    }
    const uint64_t seq = line["seq"].get<uint64_t>();
    // Only the first numbered line can set this. If it carries 5, the four numbers before it are
    // taken as rotated out, not missing.
    if (!previous && seq > 1) outbox["rotatedOut"] = seq - 1;
    if (!seen.insert(seq).second) {
      gaps.push_back({{"outbox", name}, {"kind", "stored twice"}, {"text", fmt::format("sequence number {} is stored twice", seq)}});
    } else if (previous && seq > *previous + 1) {
      gaps.push_back({{"outbox", name},
                      {"kind", "missing"},
                      {"text", seq == *previous + 2 ? fmt::format("sequence number {} is missing", *previous + 1)
                                                    : fmt::format("sequence numbers {} to {} are missing",
                                                                  *previous + 1, seq - 1)}});
    } else if (previous && seq < *previous) {
      gaps.push_back({{"outbox", name}, {"kind", "out of order"}, {"text", fmt::format("sequence number {} follows {}", seq, *previous)}});
    }
    // Keeps the maximum, so a late low number does not make the next regular one look like a jump.
    previous = previous ? std::max(*previous, seq) : seq;
  }
  // Counts unnumbered lines too, so it can differ from what the sequence numbers suggest.
  outbox["packages"] = lines.size();
  outbox["lastSequence"] = previous ? *previous : 0;
  if (unnumbered > 0) outbox["unnumbered"] = unnumbered;
}

// Reads a null or wrongly typed value as 0 instead of letting get() throw.
double Number(const engine::Json& value) { return value.is_number() ? value.get<double>() : 0.0; }

/// A member that should be text; anything else (a damaged or foreign line) reads as empty.
std::string Text(const engine::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

/// A member as it stands, or `fallback` when it is missing.
engine::Json Member(const engine::Json& object, const char* key, engine::Json fallback = nullptr) {
  auto it = object.find(key);
  return it != object.end() ? *it : fallback;
}

/// A parameter's value from a stored event, by name.
std::optional<engine::Json> Param(const engine::Json& event, const std::string& name) {
  // The check comes first because operator[] on a const object must not be used with a key that is
  // absent.
  if (!event.contains("params") || !event["params"].is_array()) return std::nullopt;
  // The first entry with this name and a value wins; one without a value is passed over.
  for (const auto& p : event["params"])
    if (p.is_object() && Text(p, "name") == name && p.contains("value")) return p["value"];
  return std::nullopt;
}

// Strings lose their JSON quotes and floats are cut to three decimals, so 2.5 prints as 2.500.
// Other values print as JSON, so the integer 3 stays 3.
std::string ValueText(const engine::Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_float()) return fmt::format("{:.3f}", value.get<double>());
  return value.dump();
}

std::string Seconds(double seconds) { return fmt::format("{:.1f} s", seconds); }

}  // namespace

// Fills every part of the report even when inputs are absent: the counts are then 0, the kit
// record is null, and the reason is listed under problems.
KitReport KitReport::Read(const std::filesystem::path& dataDir, const Tokens& tokens) {
  KitReport report;
  engine::Json& r = report.report_;
  engine::Json gaps = engine::Json::array();
  engine::Json problems = engine::Json::array();
  r["dataDir"] = dataDir.string();

  // The kit's stored record.
  std::optional<CpiTestKit::SaveData> record;
  const auto preferencesFile = dataDir / "preferences.json";
  if (auto text = engine::ReadFileText(preferencesFile)) {
    // Text that is not valid JSON gives a discarded value here and ends up in the "holds no kit
    // record" branch.
    engine::Json preferences = engine::Json::parse(*text, nullptr, false);
    if (preferences.is_object() && preferences.contains(CpiTestKit::kSaveDataKey) &&
        preferences[CpiTestKit::kSaveDataKey].is_string()) {
      try {
        // Throws on a malformed record; the catch leaves `record` empty and the report goes on.
        // Values are shown as stored: the reset of negative counters happens in the kit's
        // start-up, not in this parser.
        record = CpiTestKit::SaveDataFromJson(preferences[CpiTestKit::kSaveDataKey].get<std::string>());
      } catch (const std::exception& error) {
        problems.push_back(fmt::format("the kit's record in {} is damaged ({})", preferencesFile.string(), error.what()));
      }
    } else {
      problems.push_back(fmt::format("{} holds no kit record", preferencesFile.string()));
    }
  } else {
    problems.push_back(fmt::format("no {} in the data folder", preferencesFile.filename().string()));
  }
  // Null marks an absent record, so that it can't be confused with one holding zeros.
  r["kitRecord"] = record ? engine::Json{{"totalPlayTime", record->totalPlayTime}, {"levelIndex", record->levelIndex}}
                          : engine::Json(nullptr);

  // Analytics: installs, sessions, levels, play time, the last session's events.
  const OutboxLines analytics =
      ReadOutbox(dataDir / services::AnalyticsStore::kOutboxFileName, gaps, problems);
  engine::Json analyticsOutbox = {{"files", analytics.files}};
  CheckSequence(services::AnalyticsStore::kOutboxFileName, analytics.lines, gaps, analyticsOutbox);
  // What one session's events add up to. The two play times come from total_play_time parameters
  // and stay empty if no event of the session carried one.
  struct Session {
    int64_t number = 0;
    bool firstOpen = false;
    int levelsStarted = 0;
    int levelsEnded = 0;
    std::optional<double> firstPlayTime;
    std::optional<double> lastPlayTime;
  };
  // Sorted by session number. The play time step below relies on this to find the following
  // session, and the timeline to find the last.
  std::map<int64_t, Session> sessions;
  int installs = 0, levelsStarted = 0, levelsEnded = 0;
  std::set<std::string> stored;
  for (const auto& line : analytics.lines) {
    if (Text(line, "kind") != "event") continue;
    // Events without an integer session number are gathered under session 0.
    const int64_t number = line.contains("session") && line["session"].is_number_integer() ? line["session"].get<int64_t>() : 0;
    Session& s = sessions[number];
    s.number = number;
    const std::string event = Text(line, "event");
    // The same event at the same moment of the same session is one event stored twice.
    engine::Json identity = line;
    // The sequence number and storage time belong to the stored line and not to the event, so they
    // are removed before two lines are compared.
    identity.erase("seq");
    identity.erase("storedAt");
    // A repeat is only reported here; it still goes into the counts below.
    if (!stored.insert(identity.dump()).second)
      gaps.push_back({{"outbox", services::AnalyticsStore::kOutboxFileName},
                      {"kind", "stored twice"},
                      {"text", fmt::format("event {} of session {} at {} s is stored twice", event, number,
                                           Number(Member(line, "time", engine::Json(0))))}});
    if (event == "vt_first_open") {
      ++installs;
      s.firstOpen = true;
    }
    // Level events are recognised by their type, because the kit queues them without a custom
    // name.
    const std::string type = Text(line, "type");
    if (type == "LevelStart") ++levelsStarted, ++s.levelsStarted;
    if (type == "LevelEnd") ++levelsEnded, ++s.levelsEnded;
    if (auto playTime = Param(line, "total_play_time"); playTime && playTime->is_number()) {
      // Set once, while the last play time is overwritten by each later event, so the pair spans
      // the session in stored order.
      if (!s.firstPlayTime) s.firstPlayTime = playTime->get<double>();
      s.lastPlayTime = playTime->get<double>();
    }
  }
  r["installs"] = installs;
  r["sessions"] = sessions.size();
  r["levelsStarted"] = levelsStarted;
  r["levelsEnded"] = levelsEnded;

  // Attribution: what reached the service, by token.
  const OutboxLines attribution =
      ReadOutbox(dataDir / services::OutboxAttributionClient::kOutboxFileName, gaps, problems);
  engine::Json attributionOutbox = {{"files", attribution.files}};
  CheckSequence(services::OutboxAttributionClient::kOutboxFileName, attribution.lines, gaps, attributionOutbox);
  std::map<std::string, int> byKind;
  std::map<std::string, int> otherTokens;
  engine::Json lastSessionPackages = engine::Json::array();
  // Links each configured token to the name its events are counted under.
  const std::vector<std::pair<std::string, std::string>> named = {{tokens.sessionStart, "sessionStart"},
                                                                  {tokens.levelStart, "levelStart"},
                                                                  {tokens.levelEnd, "levelEnd"},
                                                                  {tokens.levelLoop, "levelLoop"},
                                                                  {tokens.engagement, "engagement"}};
  for (const auto& line : attribution.lines) {
    const std::string kind = Text(line, "kind");
    std::string what = kind;
    if (kind == "start") {
      ++byKind["starts"];
      // Each start package empties the list, so after the loop it holds the last start and
      // whatever followed it.
      lastSessionPackages = engine::Json::array();
    } else if (kind == "event") {
      const std::string token = line.contains("token") && line["token"].is_string() ? line["token"].get<std::string>() : "";
      what.clear();
      // A token left empty in the configuration is skipped, or it would match events stored
      // without a token. If two names share a token, the later one in the list wins.
      for (const auto& [t, name] : named)
        if (!t.empty() && token == t) what = name;
      if (what.empty()) {
        // Tokens outside the configuration are counted by their own text, apart from the named
        // kinds.
        ++otherTokens[token];
        what = "event " + token;
      } else {
        ++byKind[what];
      }
    } else {
      ++byKind[kind];
    }
    lastSessionPackages.push_back({{"seq", Member(line, "seq", engine::Json(nullptr))}, {"package", what}});
  }
  // Looking up a kind that never occurred adds it with count 0, which is why the copy below keeps
  // only counts above zero.
  r["levelLoops"] = byKind["levelLoop"];
  r["engagementEvents"] = byKind["engagement"];
  engine::Json attributionCounts = engine::Json::object();
  for (const auto& [kind, count] : byKind)
    if (count > 0) attributionCounts[kind] = count;
  attributionOutbox["byKind"] = std::move(attributionCounts);
  if (!otherTokens.empty()) attributionOutbox["otherTokens"] = otherTokens;

  // Play time: the kit's record is the total; a session runs from the play time it
  // started at (0 on a first open) to the one the next session started at.
  engine::Json perSession = engine::Json::array();
  // If session 1 is a first open, session 2 first reports 40 s and the record says 100 s, session
  // 1 gets 40 - 0 = 40 s and session 2 gets 100 - 40 = 60 s.
  for (auto it = sessions.begin(); it != sessions.end(); ++it) {
    const Session& s = it->second;
    auto next = std::next(it);
    const double start = s.firstOpen ? 0.0 : s.firstPlayTime.value_or(0.0);
    std::optional<double> end;
    // The record's total closes only the last session. An earlier one whose successor reported no
    // play time falls through to its own last value.
    if (next != sessions.end()) end = next->second.firstPlayTime;
    else if (record) end = record->totalPlayTime;
    if (!end) end = s.lastPlayTime;
    // The oldest session kept may have begun in lines the rotation has dropped.
    const bool partial = it == sessions.begin() && analyticsOutbox.contains("rotatedOut");
    // Without any end value the session counts as 0 s long. The clamp also gives 0 when the end
    // lies below the start, as when the play time began again from zero in between.
    perSession.push_back({{"session", s.number},
                          {"firstOpen", s.firstOpen},
                          {"partial", partial},
                          {"levelsStarted", s.levelsStarted},
                          {"levelsEnded", s.levelsEnded},
                          {"playTime", std::max(0.0, end.value_or(start) - start)}});
  }
  r["playTime"] = {{"total", record ? engine::Json(record->totalPlayTime) : engine::Json(nullptr)},
                   {"perSession", std::move(perSession)}};

  // The last session's events, in the order they were stored.
  engine::Json timeline = engine::Json::array();
  if (!sessions.empty()) {
    // The highest session number, which need not be that of the last line in the file.
    const int64_t last = sessions.rbegin()->first;
    for (const auto& line : analytics.lines) {
      // A line without a session number is read as 0, the same number the first pass filed it
      // under.
      if (Text(line, "kind") != "event" || Member(line, "session", engine::Json(0)) != last) continue;
      engine::Json params = engine::Json::object();
      if (line.contains("params") && line["params"].is_array())
        for (const auto& p : line["params"])
          if (p.is_object()) params[Text(p, "name")] = Member(p, "value");
      timeline.push_back({{"seq", Member(line, "seq", engine::Json(nullptr))},
                          {"time", Member(line, "time", engine::Json(nullptr))},
                          {"event", Text(line, "event")},
                          {"params", std::move(params)}});
    }
    // The timeline and package list are moved in and must not be used after this.
    r["lastSession"] = {{"session", last}, {"events", std::move(timeline)},
                        {"attributionPackages", std::move(lastSessionPackages)}};
  } else {
    // Null tells ToText to leave out the whole last-session section.
    r["lastSession"] = nullptr;
  }
  r["analyticsOutbox"] = std::move(analyticsOutbox);
  r["attributionOutbox"] = std::move(attributionOutbox);
  // Stored last, once both outboxes and the duplicate check have added their entries.
  r["gaps"] = std::move(gaps);
  r["problems"] = std::move(problems);
  return report;
}

// Reads members without checking that they exist, so the report must come from Read. Only the
// parts Read may leave null or out are tested first.
std::string KitReport::ToText() const {
  const engine::Json& r = report_;
  std::string text = fmt::format("Marketing-test report for {}\n\n", r["dataDir"].get<std::string>());
  text += fmt::format("Installs (first opens)  {}\n", r["installs"].get<int>());
  text += fmt::format("Sessions                {}\n", r["sessions"].get<size_t>());
  text += fmt::format("Levels started          {}\n", r["levelsStarted"].get<int>());
  text += fmt::format("Levels ended            {}\n", r["levelsEnded"].get<int>());
  text += fmt::format("Level loops             {}\n", r["levelLoops"].get<int>());
  text += fmt::format("Engagement events       {}\n", r["engagementEvents"].get<int>());
  const engine::Json& playTime = r["playTime"];
  // The total and the kit record are null together, so testing the total also covers the read of
  // levelIndex.
  text += fmt::format("Play time               {}\n",
                      playTime["total"].is_number()
                          ? fmt::format("{} in all (the kit's record: {:.3f} s, {} levels completed)",
                                        Seconds(playTime["total"].get<double>()), playTime["total"].get<double>(),
                                        r["kitRecord"]["levelIndex"].get<int>())
                          : std::string("unknown: no kit record"));
  for (const auto& s : playTime["perSession"])
    text += fmt::format("  session {:<4} {:>10}   {} levels started, {} ended{}{}\n", s["session"].get<int64_t>(),
                        Seconds(s["playTime"].get<double>()), s["levelsStarted"].get<int>(),
                        s["levelsEnded"].get<int>(), s["firstOpen"].get<bool>() ? "   (first open)" : "",
                        s["partial"].get<bool>() ? "   (its start was rotated out: from the oldest line kept)" : "");
  // Present only if the first numbered line kept has a sequence number above 1.
  if (r["analyticsOutbox"].contains("rotatedOut"))
    text += fmt::format("  The analytics outbox's oldest {} lines were rotated out: the counts above cover the "
                        "lines kept.\n",
                        r["analyticsOutbox"]["rotatedOut"].get<uint64_t>());

  if (r["lastSession"].is_object()) {
    const engine::Json& last = r["lastSession"];
    text += fmt::format("\nLast session (session {}): analytics events\n", last["session"].get<int64_t>());
    text += "     run clock  event             parameters\n";
    for (const auto& e : last["events"]) {
      std::string params;
      for (auto& [name, value] : e["params"].items()) params += fmt::format("  {}={}", name, ValueText(value));
      // The widths line up with the heading above: the time right-aligned in 10 places, the event
      // name padded to 18. A time stored as null prints as 0.000.
      text += fmt::format("  {:>10.3f} s  {:<18}{}\n", Number(e["time"]), e["event"].get<std::string>(), params);
    }
    // Counts equal packages and lists them by name, for example "2 levelEnd, 1 start".
    std::map<std::string, int> packages;
    for (const auto& p : last["attributionPackages"]) ++packages[p["package"].get<std::string>()];
    std::string sent;
    for (const auto& [kind, count] : packages) sent += fmt::format("{}{} {}", sent.empty() ? "" : ", ", count, kind);
    text += fmt::format("  attribution packages: {}\n", sent.empty() ? "none" : sent);
  }

  text += "\nOutboxes\n";
  // Both outboxes have the same members, so one loop prints them. With numbers 5 to 14 kept, it
  // shows 10 packages, last sequence number 14 and 4 older rotated out.
  for (const char* key : {"analyticsOutbox", "attributionOutbox"}) {
    const engine::Json& o = r[key];
    std::string files;
    for (const auto& f : o["files"])
      files += fmt::format("{}{} ({} lines, {} bytes)", files.empty() ? "" : ", ", f["file"].get<std::string>(),
                           f["lines"].get<int>(), f["bytes"].get<uint64_t>());
    text += fmt::format("  {:<12} {} packages, last sequence number {}{}: {}\n",
                        key == std::string("analyticsOutbox") ? "analytics" : "attribution", o["packages"].get<size_t>(),
                        o["lastSequence"].get<uint64_t>(),
                        o.contains("rotatedOut") ? fmt::format(", {} older rotated out", o["rotatedOut"].get<uint64_t>()) : "",
                        files.empty() ? "no file" : files);
  }
  text += "\nGaps\n";
  // The gaps section is printed even when empty, so a run without gaps says so; the problems
  // section appears only if there are entries.
  if (r["gaps"].empty()) text += "  none\n";
  for (const auto& g : r["gaps"])
    text += fmt::format("  {}: {}\n", g["outbox"].get<std::string>(), g["text"].get<std::string>());
  if (!r["problems"].empty()) {
    text += "\nProblems\n";
    for (const auto& p : r["problems"]) text += fmt::format("  {}\n", p.get<std::string>());
  }
  return text;
}

}  // namespace Vantor::HyperCasual
