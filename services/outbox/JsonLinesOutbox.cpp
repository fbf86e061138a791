#include "services/outbox/JsonLinesOutbox.h"

#include "engine/core/FileIO.h"
#include "engine/core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string_view>

namespace services {
namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what, int error) {
  throw std::runtime_error(fmt::format("{}: {} ({})", file.string(), what, std::strerror(error)));
}

/// The file's text, empty when it does not exist; throws when it exists but cannot be read.
std::string ReadExisting(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec) && !ec) return std::string();
  if (!std::filesystem::is_regular_file(file, ec))
    throw std::runtime_error(file.string() + ": exists but is not a regular file");
  std::optional<std::string> text = engine::ReadFileText(file);
  if (!text) throw std::runtime_error(file.string() + ": exists but cannot be read");
  return *text;
}

/// Cuts the file back to `size` after a failed append, so it keeps whole lines only.
void TakeBack(int fd, uint64_t size) {
  const int result = ::ftruncate(fd, static_cast<off_t>(size));
  (void)result;  // the append's own error is what gets reported
}

void SyncFolder(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

JsonLinesOutbox::JsonLinesOutbox(std::filesystem::path file, uint64_t maxBytes)
    : file_(std::move(file)), maxBytes_(maxBytes) {}

JsonLinesOutbox::~JsonLinesOutbox() { Close(); }

void JsonLinesOutbox::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::filesystem::path JsonLinesOutbox::RotatedPath(const std::filesystem::path& file) {
  std::filesystem::path rotated = file;
  rotated.replace_filename(file.stem().string() + ".1" + file.extension().string());
  return rotated;
}

std::string JsonLinesOutbox::UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return fmt::format("{}.{:03}Z", text, milliseconds);
}

void JsonLinesOutbox::Open() {
  if (isOpen()) return;
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  // The rotated file only tells where the numbers stand; one that cannot be read must not
  // stop new lines from being stored.
  std::string rotated;
  try {
    rotated = ReadExisting(rotatedFile());
  } catch (const std::exception& error) {
    engine::Log::Warning(fmt::format("[Outbox] {}; numbering goes on from {} alone", error.what(),
                                     file_.filename().string()));
  }
  std::string current = ReadExisting(file_);

  // Only whole lines count. A torn last line can only be the current file's: one
  // rewrite drops it, so the next append does not glue a new line onto it.
  if (!current.empty() && current.back() != '\n') {
    const size_t keep = current.rfind('\n') == std::string::npos ? 0 : current.rfind('\n') + 1;
    const size_t torn = current.size() - keep;
    current.resize(keep);
    engine::WriteFileAtomic(file_, current);
    bytesWritten_ += current.size();
    engine::Log::Warning(fmt::format("[Outbox] {}: dropped a torn last line of {} bytes left by an interrupted write",
                                     file_.string(), torn));
  }

  // The sequence goes on from the last numbered line; lines without a number (written
  // before lines were numbered) count one each.
  uint64_t counter = 0;
  const std::array<const std::string*, 2> texts = {&rotated, &current};
  for (const std::string* text : texts) {
    size_t at = 0;
    while (at < text->size()) {
      size_t end = text->find('\n', at);
      if (end == std::string::npos) end = text->size();
      const std::string_view line(text->data() + at, end - at);
      at = end + 1;
      if (line.empty()) continue;
      engine::Json package = engine::Json::parse(line, nullptr, false);
      if (package.is_object() && package.contains("seq") && package["seq"].is_number_unsigned())
        counter = package["seq"].get<uint64_t>();
      else
        ++counter;
      if (package.is_object()) lastPackage_ = std::move(package);
    }
  }
  lastSequence_ = counter;

  fd_ = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) Fail(file_, "cannot be opened for appending", errno);
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    const int error = errno;
    Close();
    Fail(file_, "cannot be inspected", error);
  }
  size_ = static_cast<uint64_t>(info.st_size);
}

void JsonLinesOutbox::Rotate() {
  ::fsync(fd_);
  if (::rename(file_.c_str(), rotatedFile().c_str()) != 0) {
    const int error = errno;
    // Better a file past its bound than packages lost: keep appending, and say so once.
    if (!rotationFailureReported_)
      engine::Log::Error(fmt::format("[Outbox] {} cannot be moved to {} ({}); it grows past its bound of {} bytes",
                                     file_.string(), rotatedFile().filename().string(), std::strerror(error),
                                     maxBytes_));
    rotationFailureReported_ = true;
    return;
  }
  Close();
  SyncFolder(file_);
  fd_ = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) Fail(file_, "cannot be started again after rotation", errno);
  engine::Log::Info(fmt::format("[Outbox] {} reached its bound of {} bytes; its lines moved to {}",
                                file_.filename().string(), maxBytes_, rotatedFile().filename().string()));
  size_ = 0;
}

JsonLinesOutbox::Stored JsonLinesOutbox::Append(engine::Json package) {
  if (!isOpen()) Open();
  const uint64_t sequence = lastSequence_ + 1;
  engine::Json stamped = engine::Json::object();
  stamped["seq"] = sequence;
  stamped["storedAt"] = now_();
  for (auto& [key, value] : package.items())
    if (key != "seq" && key != "storedAt") stamped[key] = std::move(value);
  // Text that is not UTF-8 is replaced rather than refused: the line must still be stored.
  std::string line = stamped.dump(-1, ' ', false, engine::Json::error_handler_t::replace);
  line += '\n';

  if (size_ > 0 && size_ + line.size() > maxBytes_) Rotate();

  size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      if (written > 0) TakeBack(fd_, size_);
      Fail(file_, "the line could not be written", error);
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd_) != 0) {
    const int error = errno;
    TakeBack(fd_, size_);
    Fail(file_, "the line could not be flushed to the device", error);
  }
  size_ += line.size();
  bytesWritten_ += line.size();
  ++linesStored_;
  lastSequence_ = sequence;
  lastPackage_ = std::move(stamped);
  line.pop_back();
  return {sequence, std::move(line)};
}

}  // namespace services
