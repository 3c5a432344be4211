#pragma once

#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"

namespace lumivex {

// Closes a descriptor on every path out of a function.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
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

// The system's message for `errno_value`, ending in "(os error N)".
std::string os_message(int errno_value);

// Creates the missing parent folders of `path` unless its parent already exists (as anything).
Status ensure_parent_folder(const std::string& path);

// Adds `bytes` at the end of `path`, creating it when missing.
Status append_bytes_to_path(const std::string& path, std::span<const std::uint8_t> bytes);

// The whole file as text; fails on bytes that are not UTF-8.
Result<std::string> read_text_from_path(const std::string& path);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

}  // namespace lumivex
