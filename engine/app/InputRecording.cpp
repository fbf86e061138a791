/*
 * Records a run as lines of JSON and plays it back: a header with the start state, then each
 * frame's clock reading and input, with level ends in between. InputRecorder gathers lines in
 * memory and appends them to the file in batches; InputReplay::Load checks every line and gives
 * back a whole replay or null. In a replay, ReplayDataFolder lays out the start files, ReplayClock
 * supplies the time and Feed the input. Clock and input are both picked by frame index, so they
 * must advance together. LevelEndVerifier then compares the level ends the replay meets with the
 * recorded ones.
 */
#include "engine/app/InputRecording.h"

#include "engine/app/Engine.h"
#include "engine/core/FileIO.h"
#include "engine/core/Log.h"
#include "engine/data/Fields.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace engine {

// The zero padding matters, because Load accepts exactly 16 digits: 255 becomes 00000000000000ff.
std::string HashText(uint64_t hash) { return fmt::format("{:016x}", hash); }
namespace {

// Version 2 added the level-end lines; version 1 recordings still play back.
constexpr int kFormatVersion = 2;
// At the default 60 frames per second this is about ten seconds of play, the most a crash loses
// while writes succeed.
constexpr int64_t kSaveEveryFrames = 600;

// RightShift must stay the last Key. Recordings store keys by number, so a key inserted before
// others would also change what existing recordings mean.
int KeyCount() { return static_cast<int>(Key::RightShift) + 1; }

/// State files are small; anything larger is not what a run starts from.
constexpr uintmax_t kMaxStateFileBytes = 64 * 1024;

/// A name that stays inside the folder it is written to.
bool IsPlainFileName(const std::string& name) {
  // The allowed characters include no path separator, so a name cannot lead elsewhere. The two dot
  // names are made of allowed characters and need their own test.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") ==
             std::string::npos;
}

// File errors make the answer false rather than throw: a size that cannot be read comes back as
// the largest value and fails the limit. The name and size rules match those used on loading, so a
// snapshot taken here is accepted there.
bool IsStateFile(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  const std::string name = entry.path().filename().string();
  return entry.is_regular_file(ec) && entry.file_size(ec) <= kMaxStateFileBytes && IsPlainFileName(name) &&
         entry.path().extension() != ".jsonl" && name.find(".tmp") == std::string::npos;
}

std::string ToHex(const std::vector<unsigned char>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    // The high half of the byte comes first: 0xAF gives 10 and 15, written as "af".
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

std::vector<unsigned char> FromHex(const std::string& text) {
  // Everything is checked before decoding, so the std::stoi below only meets two valid digits.
  // Empty text passes and gives an empty file.
  if (text.size() % 2 != 0 || text.size() > 2 * kMaxStateFileBytes ||
      text.find_first_not_of("0123456789abcdef") != std::string::npos)
    throw std::runtime_error("a start data file is not hexadecimal text of a small file");
  std::vector<unsigned char> bytes(text.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
  return bytes;
}

/// The header's start data, checked: plain file names and hexadecimal contents only.
Json ReadStartData(const Json& data) {
  if (!data.is_object()) throw std::runtime_error("the start data is not an object");
  for (auto& [name, bytes] : data.items()) {
    if (!IsPlainFileName(name)) throw std::runtime_error("start data file \"" + name + "\" is not a plain file name");
    if (!bytes.is_string()) throw std::runtime_error("start data file \"" + name + "\" is not text");
    // Decoded only for its checks; the result is dropped. Bad contents thus fail in Load, before a
    // replay folder is made.
    FromHex(bytes.get<std::string>());
  }
  return data;
}

}  // namespace

Json SnapshotDataFolder(const std::filesystem::path& folder) {
  Json data = Json::object();
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (IsStateFile(entry)) files.push_back(entry.path());
  // Directory order is unspecified; sorting reads the files in the same order each time.
  std::sort(files.begin(), files.end());
  for (const auto& file : files)
    if (auto bytes = ReadFileBytes(file)) data[file.filename().string()] = ToHex(*bytes);
  return data;
}

ReplayDataFolder::ReplayDataFolder(const RecordingHeader& header, std::filesystem::path folder)
    : path_(std::move(folder)) {
  std::error_code ec;
  if (path_.empty()) {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, which then
    // holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "newgame-replay-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary data folder for the replay");
    path_ = pattern;
    // Set only for a folder made here, so the destructor leaves a folder given by the caller
    // alone.
    temporary_ = true;
  } else if (std::filesystem::exists(path_, ec) && !std::filesystem::is_empty(path_, ec)) {
    throw std::runtime_error(path_.string() +
                             " holds files; a replay starts from the recorded run's data and needs an empty folder");
  }
  for (auto& [name, bytes] : header.data.items()) {
    const auto content = FromHex(bytes.get<std::string>());
    WriteFileAtomic(path_ / name, content.data(), content.size());
  }
}

ReplayDataFolder::~ReplayDataFolder() {
  std::error_code ec;
  if (temporary_) std::filesystem::remove_all(path_, ec);
}

InputRecorder::InputRecorder(std::filesystem::path file, const RecordingHeader& header)
    : file_(std::move(file)), screenWidth_(header.width), screenHeight_(header.height) {
  Json head = {{"version", kFormatVersion}, {"seed", header.seed},          {"width", header.width},
               {"height", header.height},   {"headless", header.headless}, {"options", header.options},
               {"data", header.data}};
  // The header only waits in memory; the file is not opened or emptied until the first Flush.
  unsaved_ = head.dump() + "\n";
}

InputRecorder::~InputRecorder() {
  // Lines still in memory are not written here, so Finish must be called before the recorder goes.
  if (fd_ >= 0) ::close(fd_);
}

void InputRecorder::Capture(const Engine& engine) {
  Engine& e = const_cast<Engine&>(engine);
  Json frame = Json::object();
  // The reading this frame's time step came from: a real clock read again here would be later,
  // and a replay would play other time steps.
  frame["t"] = e.time().realtimeSinceStartup;
  Json keys = Json::array();
  for (auto& [key, pressed] : e.input().keyChanges()) keys.push_back({static_cast<int>(key), pressed});
  // Empty lists are left out to keep lines short, as are an unset pause and an unchanged screen
  // size; Load reads a missing entry as the default.
  if (!keys.empty()) frame["k"] = std::move(keys);
  Json pointers = Json::array();
  for (auto& p : e.input().pointerEvents())
    pointers.push_back({p.id, static_cast<int>(p.phase), p.position.x, p.position.y});
  if (!pointers.empty()) frame["p"] = std::move(pointers);
  if (e.application().paused) frame["z"] = true;
  if (e.screen().width != screenWidth_ || e.screen().height != screenHeight_) {
    screenWidth_ = e.screen().width;
    screenHeight_ = e.screen().height;
    frame["s"] = {screenWidth_, screenHeight_};
  }
  unsaved_ += frame.dump() + "\n";
  // The count goes back to zero only when the writing succeeds, so after a failure the next frame
  // tries again.
  if (++unsavedFrames_ >= kSaveEveryFrames) Flush(false);
}

void InputRecorder::AddLevelEnd(const LevelEndCheck& check) {
  Json line = {{"levelEnd", check.level}, {"frame", check.frame}, {"hash", HashText(check.hash)}};
  unsaved_ += line.dump() + "\n";
}

void InputRecorder::Finish() { Flush(true); }

void InputRecorder::Flush(bool toDevice) {
  try {
    if (fd_ < 0) {
      std::error_code ec;
      if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
      fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
      if (fd_ < 0) throw std::runtime_error(fmt::format("cannot write {}: {}", file_.string(), std::strerror(errno)));
    }
    size_t written = 0;
    while (written < unsaved_.size()) {
      const ssize_t n = ::write(fd_, unsaved_.data() + written, unsaved_.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Keep what did not go in; the loader drops a line cut short at the end.
        unsaved_.erase(0, written);
        throw std::runtime_error(fmt::format("cannot write {}: {}", file_.string(), std::strerror(errno)));
      }
      written += static_cast<size_t>(n);
    }
    // Cleared before the fsync: the file already has these lines, and keeping them after a failed
    // fsync would append them twice.
    unsaved_.clear();
    unsavedFrames_ = 0;
    if (toDevice && ::fsync(fd_) != 0)
      throw std::runtime_error(fmt::format("cannot flush {}: {}", file_.string(), std::strerror(errno)));
  } catch (const std::exception& error) {
    Log::Exception(error);
  }
}

std::shared_ptr<InputReplay> InputReplay::Load(const std::filesystem::path& file) {
  auto text = ReadFileText(file);
  if (!text) {
    Log::Warning(fmt::format("Recording {} cannot be read", file.string()));
    return nullptr;
  }
  // A run that stopped mid-write leaves its last line cut short; the frames before it still play.
  if (!text->empty() && text->back() != '\n') {
    const size_t cut = text->rfind('\n') == std::string::npos ? 0 : text->rfind('\n') + 1;
    // A JSON object without its closing brace never parses, so this tells a cut line from a
    // complete one that only lacks its newline, which is kept. A lone header line is left for the
    // parser below to judge.
    if (!Json::accept(text->substr(cut)) && cut > 0) {
      Log::Warning(fmt::format("Recording {}: its last line is cut short and is left out", file.string()));
      text->resize(cut);
    }
  }
  auto replay = std::make_shared<InputReplay>();
  std::istringstream lines(*text);
  std::string line;
  int number = 0;
  try {
    while (std::getline(lines, line)) {
      // Blank lines count too, so a warning names the line as an editor shows it.
      ++number;
      if (line.empty()) continue;
      Json j = Json::parse(line);
      if (number == 1) {
        if (!j.contains("version")) throw std::runtime_error("unknown recording version");
        const int version = detail::ReadInteger<int>(j["version"]);
        if (version < 1 || version > kFormatVersion) throw std::runtime_error("unknown recording version");
        replay->header_.seed = detail::ReadInteger<uint64_t>(j.at("seed"));
        replay->header_.width = detail::ReadInteger<int>(j.at("width"));
        replay->header_.height = detail::ReadInteger<int>(j.at("height"));
        replay->header_.headless = j.at("headless").get<bool>();
        if (replay->header_.width <= 0 || replay->header_.height <= 0) throw std::runtime_error("bad screen size");
        replay->header_.options = j.value("options", Json::object());
        replay->header_.data = ReadStartData(j.value("data", Json::object()));
        continue;
      }
      if (j.contains("levelEnd")) {
        LevelEndCheck check;
        check.level = detail::ReadInteger<int>(j["levelEnd"]);
        check.frame = detail::ReadInteger<int64_t>(j.at("frame"));
        const std::string hash = j.at("hash").get<std::string>();
        // Sixteen hexadecimal digits fit 64 bits exactly, so the conversion below cannot overflow.
        if (hash.size() != 16 || hash.find_first_not_of("0123456789abcdef") != std::string::npos)
          throw std::runtime_error("level-end hash is not 16 hexadecimal digits");
        check.hash = std::stoull(hash, nullptr, 16);
        // Level ends must run 1, 2, 3 without gaps: after two, only 3 is accepted.
        // LevelEndVerifier relies on this when it finds a level by its position.
        const int expected = static_cast<int>(replay->levelEnds_.size()) + 1;
        if (check.level != expected)
          throw std::runtime_error(fmt::format("level end {} where level end {} was due", check.level, expected));
        replay->levelEnds_.push_back(check);
        continue;
      }
      RecordedFrame frame;
      frame.clock = detail::ReadFloat<double>(j.at("t"));
      if (!std::isfinite(frame.clock)) throw std::runtime_error("clock reading is not a number");
      for (auto& k : j.value("k", Json::array())) {
        int key = detail::ReadInteger<int>(k.at(0));
        if (key < 0 || key >= KeyCount()) throw std::runtime_error("unknown key " + std::to_string(key));
        frame.keys.emplace_back(static_cast<Key>(key), k.at(1).get<bool>());
      }
      for (auto& p : j.value("p", Json::array())) {
        int phase = detail::ReadInteger<int>(p.at(1));
        if (phase < 0 || phase > 2) throw std::runtime_error("unknown pointer phase");
        Vector2 position{detail::ReadFloat<float>(p.at(2)), detail::ReadFloat<float>(p.at(3))};
        if (!IsFinite(position)) throw std::runtime_error("pointer position is not a number");
        frame.pointers.push_back({detail::ReadInteger<int>(p.at(0)), static_cast<PointerEvent::Phase>(phase), position});
      }
      if (j.contains("z")) frame.paused = j.at("z").get<bool>();
      if (j.contains("s")) {
        frame.screenWidth = detail::ReadInteger<int>(j.at("s").at(0));
        frame.screenHeight = detail::ReadInteger<int>(j.at("s").at(1));
        if (frame.screenWidth <= 0 || frame.screenHeight <= 0) throw std::runtime_error("screen size is not positive");
      }
      replay->frames_.push_back(std::move(frame));
    }
  } catch (const std::exception& error) {
    Log::Warning(fmt::format("Recording {}, line {}: {}", file.string(), number, error.what()));
    // One bad line refuses the whole recording, since a replay missing a frame would drift from
    // the run.
    return nullptr;
  }
  if (number == 0) {
    Log::Warning(fmt::format("Recording {} is empty", file.string()));
    return nullptr;
  }
  return replay;
}

void InputReplay::Feed(Engine& engine, size_t index) const {
  // Past the last frame nothing is fed, and the pause state and screen size stay as they were.
  // With a ReplayClock driving the engine, the frame being played inside onPoll is framesRead() -
  // 1, because the clock advances first.
  if (index >= frames_.size()) return;
  for (auto& [key, pressed] : frames_[index].keys) {
    if (pressed)
      engine.input().PressKey(key);
    else
      engine.input().ReleaseKey(key);
  }
  for (auto& p : frames_[index].pointers) engine.input().PushPointer(p);
  // A pause changes the game's time from the next frame on, as it did when it was recorded.
  engine.SetPaused(frames_[index].paused);
  if (frames_[index].screenWidth > 0) {
    engine.screen().width = frames_[index].screenWidth;
    engine.screen().height = frames_[index].screenHeight;
  }
}

std::optional<std::string> LevelEndVerifier::Check(int64_t frame, uint64_t hash) {
  // Counted even when the check fails, so later level ends are still held against their own
  // entries; matched_ counts only the good ones.
  const int level = ++met_;
  if (static_cast<size_t>(level) > recorded_.size())
    return fmt::format("Level {} ended at frame {}, but the recording holds only {} level ends", level, frame,
                       recorded_.size());
  const LevelEndCheck& want = recorded_[level - 1];
  if (want.frame != frame)
    return fmt::format("Level {} ended at frame {} with state hash {}; the recording ended it at frame {} with {}",
                       level, frame, HashText(hash), want.frame, HashText(want.hash));
  if (want.hash != hash)
    return fmt::format("Level {} differs from the recording at frame {}: state hash {}, recorded {}", level, frame,
                       HashText(hash), HashText(want.hash));
  ++matched_;
  return std::nullopt;
}

std::optional<std::string> LevelEndVerifier::Finish() const {
  if (static_cast<size_t>(met_) >= recorded_.size()) return std::nullopt;
  // The number met is also the index of the first one not met: with 3 recorded and 2 met, this is
  // entry 2, level 3.
  const LevelEndCheck& missing = recorded_[met_];
  return fmt::format("Level {} never ended; the recording ended it at frame {}", missing.level, missing.frame);
}

void ReplayClock::BeginFrame(int) {
  // The requested frame rate is ignored, as the recorded readings set the pace. After the last
  // frame the reading stands still, so the engine computes time steps of zero.
  if (next_ < replay_->frameCount()) now_ = replay_->frame(next_).clock;
  ++next_;
}

}  // namespace engine
