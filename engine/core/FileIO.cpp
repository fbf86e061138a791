/*
 * Reads whole files into memory and replaces whole files in one step, using POSIX calls. A write
 * fills a temporary file beside the target, flushes and closes it, then renames it over the
 * target; a failure after its creation removes it and throws. The temporary name carries the
 * writer's process id, which the clean-up pass parses back to tell files of dead writers from
 * those still in use. Read errors come back as an empty result with an optional reason.
 */
#include "engine/core/FileIO.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace engine {
namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

/// Closes a descriptor on every path out of a scope, keeping errno as it was.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ < 0) return;
    int saved = errno;
    ::close(fd_);
    errno = saved;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  /// Closes now and reports close's own result; the destructor then does nothing.
  int Close() {
    int result = ::close(fd_);
    // Cleared even when close fails, so the destructor cannot close a number that another open may
    // have been given since.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

}  // namespace

std::optional<std::vector<unsigned char>> ReadFileBytes(const std::filesystem::path& path, std::string* reason) {
  auto fail = [&](std::string why) -> std::optional<std::vector<unsigned char>> {
    if (reason) *reason = std::move(why);
    return std::nullopt;
  };
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail(ErrnoText(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(ErrnoText(errno));
  // Opening a directory read-only succeeds, so it is turned away here with the system's own
  // wording.
  if (S_ISDIR(info.st_mode)) return fail(ErrnoText(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail("not a regular file");
  std::vector<unsigned char> bytes;
  // The size only saves regrowth; the loop reads until end of file, so a file whose length changes
  // meanwhile still yields what was read.
  bytes.reserve(static_cast<size_t>(info.st_size));
  unsigned char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(ErrnoText(errno));
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

std::optional<std::string> ReadFileText(const std::filesystem::path& path, std::string* reason) {
  auto bytes = ReadFileBytes(path, reason);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

namespace {

constexpr std::string_view kTemporaryMark = ".tmp";

[[noreturn]] void Fail(const std::filesystem::path& path, const char* what, int error) {
  throw std::runtime_error("cannot write " + path.string() + ": " + what + " (" + ErrnoText(error) + ")");
}

/// The writer's process id in a temporary file's name "<target>.tmp<pid>-<n>", or 0.
long LeftoverProcess(std::string_view name) {
  // The last mark counts, so a target whose own name contains one still parses: "a.tmp.tmp4242-7"
  // leaves "4242-7", with the dash at 4 and process id 4242.
  size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return 0;
  std::string_view rest = name.substr(mark + kTemporaryMark.size());
  size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return 0;
  auto digits = [](std::string_view s) {
    for (char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  };
  std::string_view pid = rest.substr(0, dash);
  if (!digits(pid) || !digits(rest.substr(dash + 1))) return 0;
  long value = 0;
  auto [end, ec] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
  // Digits too many for a long make from_chars report an error, and the name then does not count
  // as a leftover.
  return ec == std::errc() && end == pid.data() + pid.size() ? value : 0;
}

}  // namespace

bool IsAtomicWriteLeftover(std::string_view fileName) { return LeftoverProcess(fileName) > 0; }

std::vector<std::string> RemoveAtomicWriteLeftovers(const std::filesystem::path& folder) {
  std::vector<std::string> removed;
  std::error_code ec;
  // A folder that cannot be opened sets ec, so the loop is skipped and the result is empty.
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    std::string name = it->path().filename().string();
    // Signal 0 in the check below only asks whether the process exists, and EPERM means it does
    // but belongs to another user. Files with this process's own id are removed, so call this
    // while no thread here is writing into the folder.
    long pid = LeftoverProcess(name);
    if (pid <= 0) continue;
    // Another copy of the game may be writing this one right now.
    if (pid != ::getpid() && pid <= std::numeric_limits<pid_t>::max() &&
        (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
      continue;
    std::error_code removeError;
    if (std::filesystem::remove(it->path(), removeError)) removed.push_back(name);
  }
  return removed;
}

namespace detail {

void WriteFileAtomic(const std::filesystem::path& path, const void* data, size_t size,
                     const std::function<void(const std::filesystem::path&)>& beforeRename, int (*sync)(int fd)) {
  // Together with the process id this gives simultaneous writers, even of the same target,
  // different temporary names.
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  // The error is not looked at here: if the folder is still missing, creating the temporary file
  // fails and reports it.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path temporary = path.string() + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
                                    std::to_string(counter++);
  FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) Fail(path, "cannot create the temporary file", errno);
  // Takes the error by value because closing and unlinking may change errno. It does not return,
  // since Fail throws.
  auto discard = [&](const char* what, int error) {
    if (fd.get() >= 0) fd.Close();
    ::unlink(temporary.c_str());
    Fail(path, what, error);
  };
  const char* bytes = static_cast<const char*>(data);
  size_t written = 0;
  while (written < size) {
    ssize_t n = ::write(fd.get(), bytes + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      discard("write failed", errno);
    }
    // A write may take only part: of 100 bytes with 60 taken, the next turn offers 40 from offset
    // 60.
    written += static_cast<size_t>(n);
  }
  // The descriptor is closed whether or not the flush worked.
  if ((sync ? sync : ::fsync)(fd.get()) != 0) discard("flush failed", errno);
  // Some file systems report a failed write only on close, so this must succeed before the old
  // file is replaced.
  if (fd.Close() != 0) discard("close failed", errno);
  try {
    if (beforeRename) beforeRename(temporary);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    Fail(path, "rename failed", error);
  }
}

}  // namespace detail

void WriteFileAtomic(const std::filesystem::path& path, const void* data, size_t size) {
  detail::WriteFileAtomic(path, data, size, nullptr);
}

void WriteFileAtomic(const std::filesystem::path& path, const std::string& text) {
  detail::WriteFileAtomic(path, text.data(), text.size(), nullptr);
}

}  // namespace engine
