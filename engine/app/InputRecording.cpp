#include "engine/app/InputRecording.h"

#include "engine/app/Engine.h"
#include "engine/core/FileIO.h"
#include "engine/core/Log.h"
#include "engine/data/Fields.h"

#include <sstream>

namespace engine {
namespace {

constexpr int kFormatVersion = 1;
constexpr int64_t kSaveEveryFrames = 600;

int KeyCount() { return static_cast<int>(Key::RightShift) + 1; }

}  // namespace

InputRecorder::InputRecorder(std::filesystem::path file, const RecordingHeader& header) : file_(std::move(file)) {
  Json head = {{"version", kFormatVersion}, {"seed", header.seed},       {"width", header.width},
               {"height", header.height},   {"headless", header.headless}, {"options", header.options}};
  text_ = head.dump() + "\n";
}

InputRecorder::~InputRecorder() = default;

void InputRecorder::Capture(const Engine& engine) {
  Engine& e = const_cast<Engine&>(engine);
  Json frame = Json::object();
  frame["t"] = e.clock().Now();
  Json keys = Json::array();
  for (auto& [key, pressed] : e.input().keyChanges()) keys.push_back({static_cast<int>(key), pressed});
  if (!keys.empty()) frame["k"] = std::move(keys);
  Json pointers = Json::array();
  for (auto& p : e.input().pointerEvents())
    pointers.push_back({p.id, static_cast<int>(p.phase), p.position.x, p.position.y});
  if (!pointers.empty()) frame["p"] = std::move(pointers);
  text_ += frame.dump() + "\n";
  if (++unsaved_ >= kSaveEveryFrames) Finish();
}

void InputRecorder::Finish() {
  try {
    WriteFileAtomic(file_, text_);
    unsaved_ = 0;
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
  auto replay = std::make_shared<InputReplay>();
  std::istringstream lines(*text);
  std::string line;
  int number = 0;
  try {
    while (std::getline(lines, line)) {
      ++number;
      if (line.empty()) continue;
      Json j = Json::parse(line);
      if (number == 1) {
        if (!j.contains("version") || detail::ReadInteger<int>(j["version"]) != kFormatVersion)
          throw std::runtime_error("unknown recording version");
        replay->header_.seed = detail::ReadInteger<uint64_t>(j.at("seed"));
        replay->header_.width = detail::ReadInteger<int>(j.at("width"));
        replay->header_.height = detail::ReadInteger<int>(j.at("height"));
        replay->header_.headless = j.at("headless").get<bool>();
        if (replay->header_.width <= 0 || replay->header_.height <= 0) throw std::runtime_error("bad screen size");
        replay->header_.options = j.value("options", Json::object());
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
      replay->frames_.push_back(std::move(frame));
    }
  } catch (const std::exception& error) {
    Log::Warning(fmt::format("Recording {}, line {}: {}", file.string(), number, error.what()));
    return nullptr;
  }
  if (number == 0) {
    Log::Warning(fmt::format("Recording {} is empty", file.string()));
    return nullptr;
  }
  return replay;
}

void InputReplay::Feed(Engine& engine, size_t index) const {
  if (index >= frames_.size()) return;
  for (auto& [key, pressed] : frames_[index].keys) {
    if (pressed)
      engine.input().PressKey(key);
    else
      engine.input().ReleaseKey(key);
  }
  for (auto& p : frames_[index].pointers) engine.input().PushPointer(p);
}

void ReplayClock::BeginFrame(int) {
  if (next_ < replay_->frameCount()) now_ = replay_->frame(next_).clock;
  ++next_;
}

}  // namespace engine
