#pragma once

#include "engine/data/Json.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace services {

/// An append-only file of JSON objects, one a line, that survives crashes and stays
/// bounded. Each line is stamped with a sequence number ("seq", counting on across runs)
/// and the wall-clock time it was stored ("storedAt"), then written and flushed to the
/// device on its own. Past the size bound the whole file moves to one rotated file
/// ("name.1.jsonl", replacing the previous one) and a new file starts.
class JsonLinesOutbox {
 public:
  /// A line as it went into the file.
  struct Stored {
    uint64_t sequence = 0;
    std::string line;
  };

  JsonLinesOutbox(std::filesystem::path file, uint64_t maxBytes);
  ~JsonLinesOutbox();
  JsonLinesOutbox(const JsonLinesOutbox&) = delete;
  JsonLinesOutbox& operator=(const JsonLinesOutbox&) = delete;

  /// Opens (or creates) the file and finds where the sequence stands. A last line left
  /// torn by a crash or a full disk is dropped by rewriting the file once, with a warning.
  /// Throws std::runtime_error naming the file when it cannot be opened.
  void Open();
  bool isOpen() const { return fd_ >= 0; }

  /// Stamps `package` (a JSON object) and appends it, opening the file first if needed.
  /// Throws std::runtime_error naming the file when the line could not be stored; the
  /// file then holds no part of it and the sequence number is not used up.
  Stored Append(engine::Json package);

  const std::filesystem::path& file() const { return file_; }
  std::filesystem::path rotatedFile() const { return RotatedPath(file_); }
  uint64_t maxBytes() const { return maxBytes_; }
  /// The sequence number of the last line stored, in this run or an earlier one; 0 for none.
  uint64_t lastSequence() const { return lastSequence_; }
  /// The last line found at Open or stored since, parsed; null when there is none.
  const engine::Json& lastPackage() const { return lastPackage_; }
  /// Bytes this object has written to the device (lines and any rewrite).
  uint64_t bytesWritten() const { return bytesWritten_; }
  uint64_t linesStored() const { return linesStored_; }

  /// "dir/name.jsonl" gives "dir/name.1.jsonl".
  static std::filesystem::path RotatedPath(const std::filesystem::path& file);
  /// UTC with milliseconds, as "2026-12-24T07:15:02.123Z".
  static std::string UtcNow();
  /// Replaces the time stamp source (tests).
  void SetClock(std::function<std::string()> now) { now_ = std::move(now); }

 private:
  /// Moves the file to the rotated one and starts a new file; when the move fails the
  /// file is kept (past its bound) so that no package is lost.
  void Rotate();
  void Close();

  std::filesystem::path file_;
  uint64_t maxBytes_;
  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t lastSequence_ = 0;
  engine::Json lastPackage_;
  uint64_t bytesWritten_ = 0;
  uint64_t linesStored_ = 0;
  bool rotationFailureReported_ = false;
  std::function<std::string()> now_ = &UtcNow;
};

}  // namespace services
