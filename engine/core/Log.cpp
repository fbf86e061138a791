/*
 * Turns each log call into a line on standard error, when the console is on, and an entry handed
 * to the registered sinks in the order they were added. One shared state behind a mutex holds the
 * sinks and the console switch; Write copies both under the lock and delivers after releasing it.
 * LogCapture registers a sink for its lifetime, and its queries work on copies of the entries it
 * has stored.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <mutex>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::pair<int, Log::Sink>> sinks;
  int nextId = 1;
  bool console = true;
};

LogState& State() {
  // Built on first use, so logging works even from the constructors of other static objects.
  static LogState state;
  return state;
}

}  // namespace

const char* LogLevelWord(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Exception: return "exception";
  }
  return "info";
}

void Log::Write(LogLevel level, std::string_view message) {
  // Kept per thread and reused, so a line costs no heap once the buffers have grown. A sink that logs
  // gets fresh ones: the outer line's entry must stay intact while its sinks run.
  thread_local LogEntry keptEntry;
  thread_local std::vector<Sink> keptSinks;
  thread_local int depth = 0;
  LogEntry freshEntry;
  std::vector<Sink> freshSinks;
  LogEntry& entry = depth == 0 ? keptEntry : freshEntry;
  std::vector<Sink>& sinks = depth == 0 ? keptSinks : freshSinks;
  entry.level = level;
  entry.message.assign(message);
  sinks.clear();
  bool console;
  {
    // Lines may come from other threads (outside callbacks); sinks run outside the lock.
    std::lock_guard lock(State().mutex);
    // Copies let a sink log, add or remove sinks without locking the mutex a second time; its
    // changes apply to lines written afterwards.
    for (auto& [id, sink] : State().sinks) sinks.push_back(sink);
    console = State().console;
  }
  if (console) {
    fmt::memory_buffer line;
    fmt::format_to(std::back_inserter(line), "{} {}\n", LogLevelWord(level), message);
    // The whole line goes out in one call, which keeps lines from different threads from mixing.
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  ++depth;
  // Lowers the depth even when a sink throws; otherwise later lines on this thread would count as
  // nested and stop reusing the kept buffers.
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{depth};
  for (auto& sink : sinks) sink(entry);
  // Sinks may hold resources (captures); do not keep them alive past the line.
  sinks.clear();
}

void Log::Exception(const std::exception& error) { Write(LogLevel::Exception, error.what()); }

int Log::AddSink(Sink sink) {
  std::lock_guard lock(State().mutex);
  // Ids count up from 1 and are not handed out again after removal, so an old id cannot remove a
  // newer sink.
  int id = State().nextId++;
  State().sinks.emplace_back(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) {
  std::lock_guard lock(State().mutex);
  auto& sinks = State().sinks;
  sinks.erase(std::remove_if(sinks.begin(), sinks.end(), [id](auto& s) { return s.first == id; }),
              sinks.end());
}

void Log::SetConsoleEnabled(bool enabled) {
  std::lock_guard lock(State().mutex);
  State().console = enabled;
}

LogCapture::LogCapture() {
  sinkId_ = Log::AddSink([this](const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
  });
}

LogCapture::~LogCapture() { Log::RemoveSink(sinkId_); }

std::vector<LogEntry> LogCapture::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

std::vector<std::string> LogCapture::Messages() const {
  std::vector<std::string> out;
  // Entries() returns a copy that lives for the whole loop, so the capture's mutex is not held
  // meanwhile.
  for (auto& e : Entries()) out.push_back(e.message);
  return out;
}

std::vector<std::string> LogCapture::Messages(LogLevel level) const {
  std::vector<std::string> out;
  for (auto& e : Entries())
    if (e.level == level) out.push_back(e.message);
  return out;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  auto entries = Entries();
  return std::any_of(entries.begin(), entries.end(), [&](const LogEntry& e) {
    return e.level == level && e.message.find(text) != std::string::npos;
  });
}

bool LogCapture::Contains(std::string_view text) const {
  auto entries = Entries();
  return std::any_of(entries.begin(), entries.end(),
                     [&](const LogEntry& e) { return e.message.find(text) != std::string::npos; });
}

int LogCapture::Count(LogLevel level) const {
  auto entries = Entries();
  return static_cast<int>(
      std::count_if(entries.begin(), entries.end(), [&](const LogEntry& e) { return e.level == level; }));
}

}  // namespace engine
