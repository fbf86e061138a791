/*
 * Exercises atomic file writing, reading with error reasons, and the clean-up of temporary files
 * left by writers that died. The tests work on real files in a temporary folder and use real
 * process ids, since the clean-up decides by the id inside a file's name whether its writer can
 * still be running. After each operation they compare the folder's complete list of names, so an
 * extra file shows as well as a missing one.
 */
#include "engine/core/FileIO.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

using testing_support::TempDir;

namespace {

// Counts the entries of /proc/self/fd, which exists on Linux. Listing the folder takes a
// descriptor too, but it does so in both counts that are compared.
size_t OpenDescriptors() {
  size_t count = 0;
  for (auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

std::set<std::string> FileNames(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

/// A process id that was in use a moment ago and is free now.
pid_t FinishedProcess() {
  pid_t child = ::fork();
  // _exit ends the child without running exit handlers or flushing stdio buffers inherited from
  // the test process.
  if (child == 0) ::_exit(0);
  // Until the parent has waited for it, a finished child still holds its process id.
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(FileIO, AFailedFlushClosesTheTemporaryFileRemovesItAndKeepsTheOldFile) {
  TempDir dir;
  auto file = dir.path() / "ngplaydata";
  engine::WriteFileAtomic(file, std::string("old"));
  const size_t before = OpenDescriptors();
  std::string message;
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      // The last argument replaces the flush step. It fails with EIO, whose system text is
      // expected in the message below.
      engine::detail::WriteFileAtomic(file, "new", 3, nullptr, [](int) {
        errno = EIO;
        return -1;
      });
    } catch (const std::runtime_error& error) {
      message = error.what();
    }
  }
  EXPECT_EQ(OpenDescriptors(), before) << "each failed flush must close its descriptor";
  EXPECT_NE(message.find("flush failed"), std::string::npos) << message;
  EXPECT_NE(message.find("Input/output error"), std::string::npos) << "the system's reason is kept: " << message;
  EXPECT_EQ(engine::ReadFileText(file).value(), "old");
  EXPECT_EQ(FileNames(dir.path()), std::set<std::string>{"ngplaydata"});
}

TEST(FileIO, AFailedReadSaysWhy) {
  TempDir dir;
  engine::WriteFileAtomic(dir.path() / "plain", std::string("x"));
  struct Case {
    std::filesystem::path path;
    const char* reason;
  };
  for (const Case& c : {Case{dir.path() / "missing", "No such file or directory"},
                        Case{dir.path(), "Is a directory"},
                        Case{dir.path() / "plain" / "below", "Not a directory"}}) {
    std::string reason;
    EXPECT_FALSE(engine::ReadFileBytes(c.path, &reason)) << c.path;
    EXPECT_EQ(reason, c.reason) << c.path;
    // Cleared so that the text reader has to supply the reason itself.
    reason.clear();
    EXPECT_FALSE(engine::ReadFileText(c.path, &reason)) << c.path;
    EXPECT_EQ(reason, c.reason) << c.path;
  }
  EXPECT_EQ(engine::ReadFileText(dir.path() / "plain").value(), "x");
}

TEST(FileIO, LeftoversOfKilledWritersAreRemovedAndNothingElse) {
  TempDir dir;
  const std::string gone = std::to_string(FinishedProcess());
  const std::string ours = std::to_string(::getpid());
  // The parent process is sure to be running while the test does, so its id stands for a writer
  // still at work.
  const std::string running = std::to_string(::getppid());
  struct Case {
    std::string name;
    bool leftoverName;
    bool removed;
  };
  const Case cases[] = {
      {"ngplaydata.tmp" + gone + "-3", true, true},                     // its writer was killed
      {"preferences.json.tmp" + ours + "-0", true, true},               // a run before ours had our id
      {"attribution-outbox.jsonl.tmp" + running + "-1", true, false},   // its writer is still at work
      {"ngplaydata", false, false},
      {"preferences.json", false, false},
      {"notes.tmp", false, false},
      {"save.tmp12-x", false, false},
      {"save.tmp-12", false, false},
      {".tmp" + gone + "-1", false, false},
      {"save.tmp" + gone + "-", false, false},
  };
  for (const Case& c : cases) engine::WriteFileAtomic(dir.path() / c.name, std::string("x"));
  // A folder whose name fits the pattern must be kept: only files are removed.
  std::filesystem::create_directory(dir.path() / ("folder.tmp" + gone + "-2"));

  auto removed = engine::RemoveAtomicWriteLeftovers(dir.path());
  std::set<std::string> expectedRemoved, expectedKept{"folder.tmp" + gone + "-2"};
  for (const Case& c : cases) (c.removed ? expectedRemoved : expectedKept).insert(c.name);
  EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()), expectedRemoved);
  EXPECT_EQ(FileNames(dir.path()), expectedKept);
  // This check judges the name alone, so it also accepts the file of the running writer, which the
  // removal above leaves in place.
  for (const Case& c : cases) EXPECT_EQ(engine::IsAtomicWriteLeftover(c.name), c.leftoverName) << c.name;
}

TEST(FileIO, LeftoversAreLookedForOnlyInAFolderThatExists) {
  TempDir dir;
  EXPECT_TRUE(engine::RemoveAtomicWriteLeftovers(dir.path() / "not-made-yet").empty());
}

}  // namespace
