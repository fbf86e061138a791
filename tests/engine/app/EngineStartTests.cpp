#include "engine/core/FileIO.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using engine::LogLevel;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

TEST(EngineStart, RemovesTheTemporaryFilesOfARunKilledMidWriteAndKeepsTheStoredOnes) {
  QuietLog log;
  TestEngine t;
  pid_t killed = ::fork();
  if (killed == 0) ::_exit(0);
  ::waitpid(killed, nullptr, 0);
  const std::string leftover = "ngplaydata.tmp" + std::to_string(killed) + "-0";
  engine::WriteFileAtomic(t.dataDir() / leftover, std::string("half"));
  engine::WriteFileAtomic(t.dataDir() / "ngplaydata", std::string("whole"));

  t.Restart();
  EXPECT_FALSE(std::filesystem::exists(t.dataDir() / leftover));
  EXPECT_EQ(engine::ReadFileText(t.dataDir() / "ngplaydata").value(), "whole");
  EXPECT_TRUE(log.Contains(LogLevel::Info, leftover));
}

}  // namespace
