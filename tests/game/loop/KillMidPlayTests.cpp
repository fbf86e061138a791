// The program killed with SIGKILL at random moments of a headless bot run, over and over on one data
// folder, as a phone's system kills an app: what it stored must stay whole every time.
#include "engine/core/FileIO.h"
#include "engine/data/Json.h"
#include "engine/data/Preferences.h"
#include "game/loop/PlayData.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <random>
#include <sstream>
#include <thread>

// Handed to posix_spawn so that the game runs with the environment of the test.
extern char** environ;

using engine::LogLevel;
using testing_support::QuietLog;
using testing_support::TempDir;

namespace {

const std::string kProgram = std::string(NEWGAME_BINARY_DIR) + "/apps/newgame";

// Starts the game as a separate process and returns its id without waiting, or -1 if it could not
// be started. The caller must wait for the process.
pid_t StartRun(const std::filesystem::path& dataDir, const std::string& levels, int seed) {
  std::vector<std::string> args{kProgram, "--headless", "--bot", "--levels", levels, "--seed", std::to_string(seed),
                                "--data-dir", dataDir.string(), "--resources", NEWGAME_RESOURCE_DIR};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must stay unchanged until the spawn; the
  // list has to end with a null pointer.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawn returns its error code directly instead of setting errno.
  int error = posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

// Names the temporary files that an interrupted atomic write left in the folder.
std::vector<std::string> Leftovers(const std::filesystem::path& dataDir) {
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(dataDir))
    if (engine::IsAtomicWriteLeftover(entry.path().filename().string()))
      names.push_back(entry.path().filename().string());
  return names;
}

/// What one look at the folder found, as the next start of the game reads it.
struct Stored {
  int32_t levelIndex = 0;
  std::vector<std::string> problems;
};

// Starts an engine on the folder, as the game would, and gathers whatever went wrong. The log
// capture comes first so that it also hears the engine's start, and leftovers are looked for only
// afterwards, since the start is expected to remove them.
Stored ReadAsTheNextStartWould(const std::filesystem::path& dataDir) {
  Stored stored;
  engine::LogCapture log;
  engine::EngineConfig config;
  config.dataDir = dataDir;
  engine::Engine engine(config, std::make_unique<engine::SimulatedClock>());
  stored.levelIndex = NewGame::PlayData::Load(1).levelIndex;
  engine::Preferences preferences(dataDir / "preferences.json");
  preferences.Load();
  for (auto& line : log.Messages(LogLevel::Exception)) stored.problems.push_back("progress: " + line);
  for (auto& line : log.Messages(LogLevel::Warning)) stored.problems.push_back("stored files: " + line);
  for (auto& name : Leftovers(dataDir)) stored.problems.push_back("left after the start: " + name);
  auto outbox = engine::ReadFileText(dataDir / "attribution-outbox.jsonl");
  // With no outbox the text is empty and the loop does not run. Otherwise each line must parse on
  // its own, so a line cut short by a kill is reported with its number.
  std::istringstream lines(outbox.value_or(""));
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::string error;
    if (!engine::TryParseJson(line, engine::kMaxJsonDepth, error))
      stored.problems.push_back("outbox line " + std::to_string(number) + ": " + error);
  }
  return stored;
}

TEST(KillMidPlay, TwentyKillsLeaveEveryFileWholeTheIndexNeverGoesBackAndNoTemporaryFileSurvivesAStart) {
  QuietLog quiet;
  TempDir dir;
  // The fixed seed repeats the same delays in every test run, though where a kill hits the game
  // still depends on the machine.
  std::mt19937 random(17);
  std::uniform_int_distribution<int> delayMs(30, 900);
  int32_t index = 0;
  int killedMidWrite = 0;
  for (int kill = 0; kill < 20; ++kill) {
    // So many levels keep the bot busy beyond the longest delay of 900 ms; a run that ends by
    // itself fails the check below.
    pid_t pid = StartRun(dir.path(), "100000", kill + 1);
    ASSERT_GT(pid, 0) << kProgram;
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    ::kill(pid, SIGKILL);
    // Waiting makes sure the process is gone before its files are read.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "run " << kill << " ended before it was killed";
    // Counted before the next line starts an engine on the folder, after which no leftovers should
    // remain.
    if (!Leftovers(dir.path()).empty()) ++killedMidWrite;

    Stored stored = ReadAsTheNextStartWould(dir.path());
    for (auto& problem : stored.problems) ADD_FAILURE() << "after kill " << kill << ": " << problem;
    // Equal is allowed, because a kill may come before another level is completed.
    EXPECT_GE(stored.levelIndex, index) << "after kill " << kill;
    index = stored.levelIndex;
  }
  // Recorded but not checked, because how many kills hit a write is a matter of timing.
  RecordProperty("KillsThatLeftATemporaryFile", killedMidWrite);
  RecordProperty("LevelIndexReached", index);

  // A run after all that plays on from where the kills left it and ends as asked.
  pid_t pid = StartRun(dir.path(), "1", 99);
  ASSERT_GT(pid, 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  Stored stored = ReadAsTheNextStartWould(dir.path());
  EXPECT_TRUE(stored.problems.empty());
  EXPECT_GE(stored.levelIndex, index);
  EXPECT_TRUE(Leftovers(dir.path()).empty());
}

}  // namespace
