#pragma once

#include "engine/app/Input.h"
#include "engine/core/Time.h"
#include "engine/data/Json.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Engine;

/// A simulation hash as recordings store it: 16 lowercase hexadecimal digits.
std::string HashText(uint64_t hash);

/// What a recorded run started from; a replay starts the same way.
struct RecordingHeader {
  uint64_t seed = 0;
  int width = 1080;
  int height = 1920;
  bool headless = true;
  /// Anything else the program needs to start the same run (its options).
  Json options = Json::object();
  /// The data folder's state files the run started from, by name, as hexadecimal text.
  Json data = Json::object();
};

/// The data folder's state files (small files, outboxes and temporary files left out)
/// as a recording's header keeps them.
Json SnapshotDataFolder(const std::filesystem::path& folder);

/// The data folder a replay runs on: the one given, which must be empty, or else a new
/// temporary one removed again at the end; it starts with the recording's state files,
/// so the replay starts where the recorded run did and never touches a player's data.
class ReplayDataFolder {
 public:
  /// Throws std::runtime_error naming the folder when it holds files or cannot be written.
  ReplayDataFolder(const RecordingHeader& header, std::filesystem::path folder);
  ~ReplayDataFolder();
  ReplayDataFolder(const ReplayDataFolder&) = delete;
  ReplayDataFolder& operator=(const ReplayDataFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool temporary_ = false;
};

/// One frame of input: the clock reading and what was fed before it.
struct RecordedFrame {
  double clock = 0;
  std::vector<std::pair<Key, bool>> keys;
  std::vector<PointerEvent> pointers;
  /// The application was paused (focus lost, Escape) when the frame's input was read.
  bool paused = false;
  /// The screen's new size in pixels when the window changed it before this frame; 0 when it did not.
  int screenWidth = 0;
  int screenHeight = 0;
};

/// A level end as a run met it, so a replay can prove it met the same one.
struct LevelEndCheck {
  /// 1 for the run's first level end.
  int level = 0;
  int64_t frame = 0;
  /// The simulation's state hash at that moment.
  uint64_t hash = 0;
};

/// Writes every frame's clock reading and input to a file, one JSON object per line
/// after a header line, and a line for every level end. Lines are appended every few
/// hundred frames and at the end, so a crash keeps most of a run and a long run costs
/// no more than its own length.
class InputRecorder {
 public:
  InputRecorder(std::filesystem::path file, const RecordingHeader& header);
  ~InputRecorder();
  /// Call once per frame, after the frame's input took effect.
  void Capture(const Engine& engine);
  void AddLevelEnd(const LevelEndCheck& check);
  /// Writes what is not yet written and flushes it to the device; failures are logged
  /// and the lines kept for the next try.
  void Finish();

 private:
  /// Appends the unsaved lines; the first write starts the file afresh.
  void Flush(bool toDevice);

  std::filesystem::path file_;
  std::string unsaved_;
  int64_t unsavedFrames_ = 0;
  int fd_ = -1;
  // The screen size last written, so only changes are kept.
  int screenWidth_ = 0;
  int screenHeight_ = 0;
};

/// A recording read back: feeds each frame its input and its clock reading.
class InputReplay {
 public:
  /// Null (with a warning naming the file and line) when the file cannot be read.
  static std::shared_ptr<InputReplay> Load(const std::filesystem::path& file);

  const RecordingHeader& header() const { return header_; }
  size_t frameCount() const { return frames_.size(); }
  const RecordedFrame& frame(size_t index) const { return frames_.at(index); }
  /// The level ends the recorded run met, in order.
  const std::vector<LevelEndCheck>& levelEnds() const { return levelEnds_; }
  /// Feeds frame `index`'s input; call before the frame reads its input.
  void Feed(Engine& engine, size_t index) const;

 private:
  RecordingHeader header_;
  std::vector<RecordedFrame> frames_;
  std::vector<LevelEndCheck> levelEnds_;
};

/// Holds a replay's level ends against the recorded ones; the first that differs (in
/// frame or in state hash) is the error, naming the level and the frame.
class LevelEndVerifier {
 public:
  explicit LevelEndVerifier(std::vector<LevelEndCheck> recorded) : recorded_(std::move(recorded)) {}
  /// The replay met its next level end: nothing when it matches, else what differs.
  std::optional<std::string> Check(int64_t frame, uint64_t hash);
  /// At the replay's end: what is missing when a recorded level end was never met.
  std::optional<std::string> Finish() const;
  /// Level ends met so far that matched.
  int matched() const { return matched_; }
  size_t recordedCount() const { return recorded_.size(); }

 private:
  std::vector<LevelEndCheck> recorded_;
  int met_ = 0;
  int matched_ = 0;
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
