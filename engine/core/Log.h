#pragma once

#include <fmt/format.h>

#include <exception>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error, Exception };

/// The word that starts a log line at this level ("info", "warning", ...).
const char* LogLevelWord(LogLevel level);

struct LogEntry {
  LogLevel level = LogLevel::Info;
  std::string message;
};

/// The engine's log. Lines go to every sink; by default one sink writes
/// "LEVEL message" lines to standard error.
class Log {
 public:
  using Sink = std::function<void(const LogEntry&)>;

  static void Write(LogLevel level, std::string_view message);
  static void Info(std::string_view message) { Write(LogLevel::Info, message); }
  static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
  static void Error(std::string_view message) { Write(LogLevel::Error, message); }
  static void Exception(std::string_view message) { Write(LogLevel::Exception, message); }
  /// Logs a caught exception at exception level with its type-free message.
  static void Exception(const std::exception& error);

  /// Composite formats: "{0}" and "{1}" are filled with the arguments.
  template <class... Args>
  static void Info(fmt::format_string<Args...> format, Args&&... args) {
    fmt::memory_buffer text;  // on the stack for ordinary lines: logging a frame's events allocates nothing
    fmt::format_to(std::back_inserter(text), format, std::forward<Args>(args)...);
    Write(LogLevel::Info, std::string_view(text.data(), text.size()));
  }
  template <class... Args>
  static void Warning(fmt::format_string<Args...> format, Args&&... args) {
    fmt::memory_buffer text;  // on the stack for ordinary lines: logging a frame's events allocates nothing
    fmt::format_to(std::back_inserter(text), format, std::forward<Args>(args)...);
    Write(LogLevel::Warning, std::string_view(text.data(), text.size()));
  }
  template <class... Args>
  static void Error(fmt::format_string<Args...> format, Args&&... args) {
    fmt::memory_buffer text;  // on the stack for ordinary lines: logging a frame's events allocates nothing
    fmt::format_to(std::back_inserter(text), format, std::forward<Args>(args)...);
    Write(LogLevel::Error, std::string_view(text.data(), text.size()));
  }

  /// Adds a sink; returns its id for RemoveSink.
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
  /// Switches the standard-error sink on or off (tests keep their output quiet).
  static void SetConsoleEnabled(bool enabled);
};

/// Collects every line written while it lives; tests read it.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  /// A copy of every entry so far (lines may arrive from other threads).
  std::vector<LogEntry> Entries() const;
  /// Messages only, optionally of one level.
  std::vector<std::string> Messages() const;
  std::vector<std::string> Messages(LogLevel level) const;
  /// True when a line at this level contains the text.
  bool Contains(LogLevel level, std::string_view text) const;
  bool Contains(std::string_view text) const;
  int Count(LogLevel level) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
  int sinkId_ = -1;
};

/// Runs a callback and logs what it throws at exception level instead of passing it on:
/// one failing piece of game code must not stop the frame.
template <class F>
void RunLogged(F&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    Log::Exception(error);
  } catch (...) {
    Log::Exception("a callback threw something that is not an exception");
  }
}

/// A boolean as the game's log lines write it: "True" or "False".
inline const char* BoolText(bool value) { return value ? "True" : "False"; }

}  // namespace engine

