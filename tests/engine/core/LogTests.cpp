/*
 * Checks that log lines reach their listeners complete and unchanged. A LogCapture collects what
 * was logged, and the tests compare it with text built separately. The hard cases are lines of
 * very different lengths, a sink that logs while it is being called, and several threads logging
 * at once. The fixture silences the console for the duration of each test.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::Log;
using engine::LogCapture;
using engine::LogEntry;
using engine::LogLevel;

class LogTest : public testing::Test {
 protected:
  void SetUp() override { Log::SetConsoleEnabled(false); }
  void TearDown() override { Log::SetConsoleEnabled(true); }
};

TEST_F(LogTest, FormattedLinesKeepTheirTextAtEveryLength) {
  // Short, past the short-string size, and past the formatting buffer kept on the stack.
  const std::vector<std::string> names = {"", "Zako3", std::string(40, 'n'), std::string(2000, 'x')};
  LogCapture capture;
  for (const std::string& name : names) Log::Info("fighter name = {0}", name);
  Log::Warning("{0} took {1} damage", names[1], 25);
  std::vector<std::string> expected;
  for (const std::string& name : names) expected.push_back("fighter name = " + name);
  EXPECT_EQ(capture.Messages(LogLevel::Info), expected);
  EXPECT_EQ(capture.Messages(LogLevel::Warning), std::vector<std::string>{"Zako3 took 25 damage"});
}

TEST_F(LogTest, ASinkThatLogsLeavesTheLineItIsHandlingIntact) {
  LogCapture capture;
  std::vector<std::string> seenAfterInnerLine;
  const int id = Log::AddSink([&](const LogEntry& entry) {
    // Without this filter, an inner line delivered to this same sink would log another, without
    // end.
    if (entry.message != "outer line") return;
    Log::Warning("inner line written while the outer one is delivered");
    // Read only after the inner line was logged, so a text buffer shared between the two lines
    // would show here.
    seenAfterInnerLine.push_back(entry.message);
  });
  Log::Info("outer line");
  // The sink refers to local variables, so it is removed before they go out of scope.
  Log::RemoveSink(id);
  EXPECT_EQ(seenAfterInnerLine, std::vector<std::string>{"outer line"});
  EXPECT_TRUE(capture.Contains(LogLevel::Info, "outer line"));
  EXPECT_TRUE(capture.Contains(LogLevel::Warning, "inner line written"));
}

TEST_F(LogTest, LinesFromSeveralThreadsArriveWhole) {
  LogCapture capture;
  constexpr int kThreads = 4, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) Log::Info("thread {0} line {1} {2}", t, i, std::string(static_cast<size_t>(i), 'z'));
    });
  for (auto& thread : threads) thread.join();
  const std::vector<std::string> lines = capture.Messages();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  for (const std::string& line : lines) {
    int t = -1, i = -1;
    // The order between threads is not fixed, so each line tells which thread and number it
    // carries, and the full text is rebuilt from those.
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d ", &t, &i), 2) << line;
    EXPECT_EQ(line, fmt::format("thread {0} line {1} {2}", t, i, std::string(static_cast<size_t>(i), 'z')));
  }
}

}  // namespace
