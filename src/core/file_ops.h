#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace lumivex {

// Closes a descriptor on every path out of a function.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  // Closes now so that a failing close can be reported.
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

// Writes every byte, retrying short and interrupted writes; 0 or the errno of the failure.
int write_all(int fd, std::span<const std::uint8_t> bytes);
// The same at offset `at`, leaving the file position alone.
int pwrite_all(int fd, std::span<const std::uint8_t> bytes, off_t at);
// Reads exactly `into.size()` bytes from offset `at`; EIO where the file ends first.
int pread_all(int fd, std::span<std::uint8_t> into, off_t at);

// The system's message for `errno_value`, ending in "(os error N)".
std::string os_message(int errno_value);

// "{path} is not a regular file", the path as the page names it.
std::string not_a_regular_file(const std::string& path);

// Why a node of type `mode` (from stat) at `path` is not opened as a file: a folder's system
// message, or the not-a-regular-file text; the caller adds its step.
Error refusal(const std::string& path, mode_t mode);

// Opens `path` with `flags` (O_CREAT creates it with 0666 less the umask) without ever waiting,
// and keeps the descriptor only when it names a regular file: a FIFO, a socket or a device is
// refused before it is opened, and again if one took the file's place meanwhile. The error is the
// system's message (a folder's is that of EISDIR) or the not-a-regular-file text; the caller adds
// its step.
Result<Fd> open_regular_file(const std::string& path, int flags);

// Creates the missing parent folders of `path` unless its parent already exists (as anything).
Status ensure_parent_folder(const std::string& path);

// Adds `bytes` at the end of `path`, creating it when missing.
Status append_bytes_to_path(const std::string& path, std::span<const std::uint8_t> bytes);

// The whole file as text; fails on bytes that are not UTF-8 and on anything but a regular file.
Result<std::string> read_text_from_path(const std::string& path);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The folder a path names its file in: "." for a bare name.
std::string folder_of(const std::string& path);

// The names in the open folder `dir` but "." and "..", read through a descriptor of its own so
// that `dir` stays as it was; none where it cannot be listed.
std::vector<std::string> names_in_folder(int dir);

}  // namespace lumivex
