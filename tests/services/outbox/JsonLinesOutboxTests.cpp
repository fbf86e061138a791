/*
 * Covers the append-only file of JSON lines: each Append adds a sequence number and a time stamp,
 * writes one line and returns what it stored. Numbering is the thread through these tests, since
 * it must go on across runs, rotations, torn lines and failed writes without a hole or a repeat.
 * The failures are provoked for real, with folders in the way and a limit on file size, and the
 * files are then read back from disk. Opening may be explicit or left to the first Append.
 */
#include "services/outbox/JsonLinesOutbox.h"

#include "engine/core/FileIO.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <regex>
#include <sstream>

using services::JsonLinesOutbox;

namespace {

std::vector<engine::Json> Lines(const std::filesystem::path& file) {
  std::vector<engine::Json> lines;
  std::istringstream text(engine::ReadFileText(file).value_or(""));
  for (std::string line; std::getline(text, line);) lines.push_back(engine::Json::parse(line));
  return lines;
}

// Throws when a line has no number, so a test that uses this also proves that every line was
// numbered.
std::vector<uint64_t> Sequences(const std::filesystem::path& file) {
  std::vector<uint64_t> sequences;
  for (const auto& line : Lines(file)) sequences.push_back(line.at("seq").get<uint64_t>());
  return sequences;
}

class JsonLinesOutboxTest : public ::testing::Test {
 protected:
  testing_support::QuietLog log;
  testing_support::TempDir dir;
  std::filesystem::path file = dir.path() / "box.jsonl";
};

TEST_F(JsonLinesOutboxTest, EachLineIsNumberedAndStampedAndTheNumbersGoOnInTheNextRun) {
  {
    JsonLinesOutbox outbox(file, 1 << 20);
    // A fixed time makes the whole line predictable, so it can be compared as exact text.
    outbox.SetClock([] { return std::string("2026-12-24T07:00:00.000Z"); });
    auto stored = outbox.Append({{"kind", "event"}, {"token", "aaa111"}});
    EXPECT_EQ(stored.sequence, 1u);
    EXPECT_EQ(stored.line, R"({"seq":1,"storedAt":"2026-12-24T07:00:00.000Z","kind":"event","token":"aaa111"})");
    outbox.Append({{"kind", "event"}});
  }
  // The inner scope has closed the first outbox, so the last number, 2, can come from the file
  // alone.
  JsonLinesOutbox next(file, 1 << 20);
  next.Open();
  EXPECT_EQ(next.lastSequence(), 2u);
  EXPECT_EQ(next.Append({{"kind", "event"}}).sequence, 3u);
  EXPECT_EQ(Sequences(file), (std::vector<uint64_t>{1, 2, 3}));
  // This outbox kept its default clock, so the shape of the stamp is checked and not its value.
  EXPECT_TRUE(std::regex_match(Lines(file)[2]["storedAt"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
}

TEST_F(JsonLinesOutboxTest, LinesAreAppendedToTheSameFileNeverRewritten) {
  // Rewriting the whole file per line wrote hundreds of megabytes for a small file.
  JsonLinesOutbox outbox(file, 1 << 20);
  outbox.Append({{"kind", "first"}});
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  for (int i = 0; i < 200; ++i) outbox.Append({{"kind", "event"}, {"i", i}});
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // Writing a new file and renaming it over the old one would change the inode, while appending
  // keeps it.
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
  // The file began empty, so the two are equal just when no byte was written twice.
  EXPECT_EQ(outbox.bytesWritten(), static_cast<uint64_t>(after.st_size));
  EXPECT_EQ(Lines(file).size(), 201u);
}

TEST_F(JsonLinesOutboxTest, PastItsBoundTheFileMovesToOneRotatedFileAndTheNumbersGoOn) {
  const uint64_t bound = 400;
  JsonLinesOutbox outbox(file, bound);
  // A line is about 70 bytes, so five fit into 400 and forty lines force several rotations, each
  // replacing the rotated file before it.
  for (int i = 0; i < 40; ++i) outbox.Append({{"kind", "event"}, {"i", i}});
  const auto rotated = JsonLinesOutbox::RotatedPath(file);
  EXPECT_EQ(rotated.filename(), "box.1.jsonl");
  EXPECT_LE(std::filesystem::file_size(file), bound);
  EXPECT_LE(std::filesystem::file_size(rotated), bound);
  // The two files hold the newest lines, oldest first, without a hole between them.
  std::vector<uint64_t> kept = Sequences(rotated);
  for (uint64_t s : Sequences(file)) kept.push_back(s);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), 40u);
  for (size_t i = 1; i < kept.size(); ++i) EXPECT_EQ(kept[i], kept[i - 1] + 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "one rotated file at most";
}

TEST_F(JsonLinesOutboxTest, WhenTheRotatedFileCannotBeReplacedLinesAreStillStoredAndTheFailureSaidOnce) {
  // A folder with something in it can be neither renamed over by a file nor removed by a plain
  // remove.
  std::filesystem::create_directories(JsonLinesOutbox::RotatedPath(file) / "in-the-way");
  JsonLinesOutbox outbox(file, 200);
  for (int i = 0; i < 20; ++i) outbox.Append({{"kind", "event"}, {"i", i}});
  // Two such lines fit into 200 bytes, so rotation fails again and again, yet no line may be lost
  // and the log must not fill up.
  EXPECT_EQ(Lines(file).size(), 20u);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "grows past its bound"));
}

TEST_F(JsonLinesOutboxTest, AfterARotationWithNoNewLineTheNumbersAreReadFromTheRotatedFile) {
  engine::WriteFileAtomic(JsonLinesOutbox::RotatedPath(file), std::string("{\"seq\":7,\"kind\":\"event\"}\n"));
  engine::WriteFileAtomic(file, std::string());
  JsonLinesOutbox outbox(file, 1 << 20);
  // The current file is empty, so 7 comes from the rotated file; starting again at 1 would repeat
  // numbers.
  EXPECT_EQ(outbox.Append({{"kind", "event"}}).sequence, 8u);
}

TEST_F(JsonLinesOutboxTest, ATornLastLineIsDroppedOnceAndUnnumberedLinesCountOneEach) {
  // Two lines written before lines were numbered, then a line cut short by a crash.
  engine::WriteFileAtomic(file, std::string("{\"kind\":\"start\"}\n{\"kind\":\"event\"}\n{\"seq\":3,\"ki"));
  JsonLinesOutbox outbox(file, 1 << 20);
  // The two whole lines count as 1 and 2. The torn line is dropped along with its number, so the
  // new line takes 3.
  EXPECT_EQ(outbox.Append({{"kind", "event"}}).sequence, 3u);
  auto lines = Lines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["kind"], "start");
  EXPECT_EQ(lines[2]["seq"], 3);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "torn last line"));
}

TEST_F(JsonLinesOutboxTest, ALineThatDoesNotFitOnTheDeviceLeavesNoPartAndUsesNoNumber) {
  JsonLinesOutbox outbox(file, 1 << 20);
  outbox.Append({{"kind", "event"}});
  const auto size = std::filesystem::file_size(file);

  // The process may not grow files past a few bytes more: the next line goes in partly.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit tight = old;
  // Ten bytes of the next line still fit and the rest do not. Lowering just the soft limit lets
  // the test raise it again.
  tight.rlim_cur = size + 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  try {
    outbox.Append({{"kind", "event"}, {"padding", std::string(100, 'x')}});
    ADD_FAILURE() << "the line was reported as stored";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
  }
  // The limit holds for the whole process, so it is lifted before the next Append, which has to
  // succeed.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);

  // The size is back to what it was, so the ten bytes that went in were cut off; otherwise the
  // next line would be glued to them.
  EXPECT_EQ(std::filesystem::file_size(file), size);
  EXPECT_EQ(outbox.Append({{"kind", "event"}}).sequence, 2u);
  EXPECT_EQ(Sequences(file), (std::vector<uint64_t>{1, 2}));
}

TEST_F(JsonLinesOutboxTest, AFileThatCannotBeOpenedIsNamedAndNothingIsStored) {
  std::filesystem::create_directories(file);  // a folder where the file should be
  JsonLinesOutbox outbox(file, 1 << 20);
  EXPECT_THROW(
      {
        try {
          outbox.Append({{"kind", "event"}});
        } catch (const std::runtime_error& error) {
          EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos);
          // Thrown on so that EXPECT_THROW sees it, after the message was checked for the path.
          throw;
        }
      },
      std::runtime_error);
  EXPECT_FALSE(outbox.isOpen());
  EXPECT_EQ(outbox.lastSequence(), 0u);
}

TEST_F(JsonLinesOutboxTest, TextThatIsNotUtf8IsStoredWithReplacementsRatherThanLost) {
  JsonLinesOutbox outbox(file, 1 << 20);
  // The byte 0xff never occurs in valid UTF-8. It comes back as U+FFFD, the three bytes EF BF BD,
  // and the text before it is kept.
  outbox.Append({{"kind", "event"}, {"name", std::string("bad\xff")}});
  auto lines = Lines(file);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["name"], "bad\xEF\xBF\xBD");
}

}  // namespace
