#pragma once

#include "engine/app/Input.h"
#include "engine/core/Time.h"
#include "engine/data/Json.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Engine;

/// What a recorded run started from; a replay starts the same way.
struct RecordingHeader {
  uint64_t seed = 0;
  int width = 1080;
  int height = 1920;
  bool headless = true;
  /// Anything else the program needs to start the same run (its options).
  Json options = Json::object();
};

/// One frame of input: the clock reading and what was fed before it.
struct RecordedFrame {
  double clock = 0;
  std::vector<std::pair<Key, bool>> keys;
  std::vector<PointerEvent> pointers;
};

/// Writes every frame's clock reading and input to a file, one JSON object per line
/// after a header line. The file is written safely when the run ends (and every few
/// hundred frames, so a crash keeps most of it).
class InputRecorder {
 public:
  InputRecorder(std::filesystem::path file, const RecordingHeader& header);
  ~InputRecorder();
  /// Call once per frame, after the frame's input took effect.
  void Capture(const Engine& engine);
  /// Writes the file; failures are logged.
  void Finish();

 private:
  std::filesystem::path file_;
  std::string text_;
  int64_t unsaved_ = 0;
};

/// A recording read back: feeds each frame its input and its clock reading.
class InputReplay {
 public:
  /// Null (with a warning naming the file and line) when the file cannot be read.
  static std::shared_ptr<InputReplay> Load(const std::filesystem::path& file);

  const RecordingHeader& header() const { return header_; }
  size_t frameCount() const { return frames_.size(); }
  const RecordedFrame& frame(size_t index) const { return frames_.at(index); }
  /// Feeds frame `index`'s input; call before the frame reads its input.
  void Feed(Engine& engine, size_t index) const;

 private:
  RecordingHeader header_;
  std::vector<RecordedFrame> frames_;
};

/// Plays the recorded clock back, one frame at a time.
class ReplayClock : public Clock {
 public:
  explicit ReplayClock(std::shared_ptr<const InputReplay> replay) : replay_(std::move(replay)) {}
  double Now() override { return now_; }
  void BeginFrame(int) override;
  /// Frames read so far.
  size_t framesRead() const { return next_; }
  bool finished() const { return next_ >= replay_->frameCount(); }

 private:
  std::shared_ptr<const InputReplay> replay_;
  size_t next_ = 0;
  double now_ = 0;
};

}  // namespace engine
