#include "core/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/file_names.h"
#include "core/followed_links.h"

namespace lumivex {
namespace {

Error failure(std::string_view step, int errno_value) {
  return Error{std::string(step) + " failed: " + os_message(errno_value)};
}

Error failure(std::string_view step, const Error& error) {
  return Error{std::string(step) + " failed: " + error.message};
}

}  // namespace

namespace {

// Moves every byte with `step` (a read or a write of what is left at `done`), retrying short and
// interrupted calls; 0 or the errno of the failure, EIO where nothing more moves.
template <typename Step>
int all_of(std::size_t size, Step step) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = step(done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

int write_all(int fd, std::span<const std::uint8_t> bytes) {
  return all_of(bytes.size(), [&](std::size_t done) {
    return ::write(fd, bytes.data() + done, bytes.size() - done);
  });
}

int pwrite_all(int fd, std::span<const std::uint8_t> bytes, off_t at) {
  return all_of(bytes.size(), [&](std::size_t done) {
    return ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
  });
}

int pread_all(int fd, std::span<std::uint8_t> into, off_t at) {
  return all_of(into.size(), [&](std::size_t done) {
    return ::pread(fd, into.data() + done, into.size() - done, at + static_cast<off_t>(done));
  });
}

std::string os_message(int errno_value) {
  return std::generic_category().message(errno_value) + " (os error " +
         std::to_string(errno_value) + ")";
}

std::string not_a_regular_file(const std::string& path) {
  return page_text_of_path(path) + " is not a regular file";
}

Error refusal(const std::string& path, mode_t mode) {
  return Error{S_ISDIR(mode) ? os_message(EISDIR) : not_a_regular_file(path)};
}

Result<Fd> open_regular_file(const std::string& path, int flags) {
  // Looked at first: opening a device can already act on it (a tape rewinds, a terminal becomes
  // the controlling one), and opening a FIFO waits for its other end.
  struct stat named {};
  if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    return refusal(path, named.st_mode);
  }
  Fd fd(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd.valid()) {
    // A FIFO without a reader, put in the file's place since it was looked at.
    if (errno == ENXIO) return Error{not_a_regular_file(path)};
    return Error{os_message(errno)};
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return Error{os_message(errno)};
  if (!S_ISREG(opened.st_mode)) return refusal(path, opened.st_mode);
  // A regular file never waits; the flag goes so that every call behaves as it always does.
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    return Error{os_message(errno)};
  }
  return fd;
}

Status ensure_parent_folder(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) return ok_status();
  struct stat st {};
  if (::stat(parent.c_str(), &st) == 0) return ok_status();
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) return failure("mkdir", ec.value());
  return ok_status();
}

Status append_bytes_to_path(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (auto parent = ensure_parent_folder(path); !parent) return parent;
  // Followed here, so that a link in a shared folder meets the same rule as in a whole save.
  Result<std::string> real = follow_links(path);
  if (!real) return failure("open append", Error{real.error()});
  // A link found at its end now came since it was followed: it is not followed unchecked.
  Result<Fd> opened = open_regular_file(real.value(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW);
  if (!opened) return failure("open append", Error{opened.error()});
  Fd& fd = opened.value();
  if (int err = write_all(fd.get(), bytes); err != 0) return failure("append write", err);
  if (fd.close() != 0) return failure("append write", errno);
  return ok_status();
}

Result<std::string> read_text_from_path(const std::string& path) {
  Result<Fd> opened = open_regular_file(path, O_RDONLY);
  if (!opened) return failure("read", Error{opened.error()});
  const Fd& fd = opened.value();
  std::string text;
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && st.st_size > 0)
    text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure("read", errno);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (!is_valid_utf8(text)) return Error{"read failed: stream did not contain valid UTF-8"};
  return text;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  auto is_cont = [&](std::size_t k) { return k < n && (at(k) & 0xC0) == 0x80; };
  while (i < n) {
    unsigned char c = at(i);
    if (c < 0x80) {
      ++i;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (!is_cont(i + 1)) return false;
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (!is_cont(i + 1) || !is_cont(i + 2)) return false;
      unsigned char c1 = at(i + 1);
      if (c == 0xE0 && c1 < 0xA0) return false;  // overlong
      if (c == 0xED && c1 > 0x9F) return false;  // surrogate
      i += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (!is_cont(i + 1) || !is_cont(i + 2) || !is_cont(i + 3)) return false;
      unsigned char c1 = at(i + 1);
      if (c == 0xF0 && c1 < 0x90) return false;  // overlong
      if (c == 0xF4 && c1 > 0x8F) return false;  // above U+10FFFF
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

std::string folder_of(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

std::vector<std::string> names_in_folder(int dir) {
  std::vector<std::string> names;
  Fd listing(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.valid()) return names;
  DIR* folder = ::fdopendir(listing.get());
  if (folder == nullptr) return names;
  listing.release();
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(folder);
  return names;
}

}  // namespace lumivex
