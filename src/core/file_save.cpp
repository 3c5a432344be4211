#include "core/file_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "core/file_ops.h"

namespace lumivex {
namespace {

constexpr std::string_view kTempPrefix = ".lumivex-nivo-save-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempRandom = 6;
constexpr std::string_view kTempLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

Error failure(int errno_value) { return Error{"write failed: " + os_message(errno_value)}; }

std::string folder_of(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

std::string temp_name() {
  unsigned char random[kTempRandom] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    for (std::size_t i = 0; i < kTempRandom; ++i) {
      random[i] = static_cast<unsigned char>(::rand());  // NOLINT: any spread will do here
    }
  }
  std::string name(kTempPrefix);
  for (unsigned char r : random) name += kTempLetters[r % kTempLetters.size()];
  name += kTempSuffix;
  return name;
}

struct DirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// A temporary file of ours whose save is over: no process holds its lock. Its lock is taken
// while it is removed, so a save that is just creating it sees it gone and makes another.
void remove_stale_temps(const std::string& folder) {
  std::unique_ptr<DIR, DirClose> dir(::opendir(folder.c_str()));
  if (!dir) return;
  const int dir_fd = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (!is_save_temp_name(name)) continue;
    Fd file(::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) continue;
    struct stat opened {};
    struct stat named {};
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_uid != ::geteuid()) {
      continue;
    }
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a save under way
    if (::fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      ::unlinkat(dir_fd, entry->d_name, 0);
    }
  }
}

bool refuses_new_files(int errno_value) {
  return errno_value == EACCES || errno_value == EPERM || errno_value == EROFS;
}

// How a save writes its target: a new file or a replacement renamed over it, or the target itself.
enum class Way { create, replace, in_place };

struct Target {
  Way way = Way::create;
  struct stat old {};
};

Error write_refusal(const std::string& path, mode_t mode) {
  return Error{"write failed: " + refusal(path, mode).message};
}

// The way to write `path` as it is now. What is not a regular file is never replaced nor written.
Result<Target> look_at(const std::string& path) {
  Target target;
  if (::lstat(path.c_str(), &target.old) != 0) return target;
  if (S_ISLNK(target.old.st_mode)) {
    // Written through the link; a dangling one gets the file it names.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
      return write_refusal(path, named.st_mode);
    }
    target.way = Way::in_place;
    return target;
  }
  if (!S_ISREG(target.old.st_mode)) return write_refusal(path, target.old.st_mode);
  // A rename would bypass a read-only file's protection, which an in-place write keeps.
  if (::access(path.c_str(), W_OK) != 0) return failure(errno);
  // A rename would change the owner, or part the file from its other names.
  target.way =
      target.old.st_uid != ::geteuid() || target.old.st_nlink > 1 ? Way::in_place : Way::replace;
  return target;
}

// Gives the replacement the old file's mode and group; false when the group cannot be kept.
Result<bool> take_over(int fd, const struct stat& old) {
  if (::fchmod(fd, old.st_mode & 0777) != 0) return failure(errno);
  struct stat made {};
  if (::fstat(fd, &made) != 0) return failure(errno);
  return made.st_gid == old.st_gid || ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
}

// The old file's "user." attributes go to the replacement where both file systems keep them;
// one that cannot be copied is left behind.
void copy_user_attributes(const std::string& path, int fd) {
  std::vector<char> names;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
    if (size <= 0) return;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::llistxattr(path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return;
    names.clear();
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    if (!name.starts_with("user.")) continue;
    const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (got >= 0) ::fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(got), 0);
  }
}

// The bytes of the temporary file written into the target itself.
Status copy_in_place(int from, const std::string& path) {
  Result<Fd> opened = open_regular_file(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (!opened) return Error{"write failed: " + opened.error()};
  Fd& to = opened.value();
  std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
  off_t at = 0;
  while (true) {
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(errno);
    }
    if (n == 0) break;
    if (int err = write_all(to.get(), std::span(buffer.data(), static_cast<std::size_t>(n)));
        err != 0) {
      return failure(err);
    }
    at += n;
  }
  if (::fsync(to.get()) != 0) return failure(errno);
  if (to.close() != 0) return failure(errno);
  return ok_status();
}

}  // namespace

bool is_save_temp_name(std::string_view name) {
  if (name.size() != kTempPrefix.size() + kTempRandom + kTempSuffix.size()) return false;
  if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return false;
  for (char c : name.substr(kTempPrefix.size(), kTempRandom)) {
    if (kTempLetters.find(c) == std::string_view::npos) return false;
  }
  return true;
}

FileSave::FileSave(FileSave&& other) noexcept { *this = std::move(other); }

FileSave& FileSave::operator=(FileSave&& other) noexcept {
  if (this != &other) {
    discard();
    target_ = std::move(other.target_);
    temp_ = std::exchange(other.temp_, {});
    fd_ = std::exchange(other.fd_, -1);
    held_ = std::move(other.held_);
  }
  return *this;
}

FileSave::~FileSave() { discard(); }

void FileSave::discard() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
  if (fd_ >= 0) ::close(fd_);
  temp_.clear();
  fd_ = -1;
}

Result<FileSave> FileSave::begin(const std::string& path) {
  if (auto parent = ensure_parent_folder(path); !parent) return Error{parent.error()};
  FileSave save;
  save.target_ = path;
  Result<Target> target = look_at(path);
  if (!target) return Error{target.error()};
  if (target.value().way == Way::in_place) return save;

  const std::string folder = folder_of(path);
  remove_stale_temps(folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = folder + "/" + temp_name();
    // Created with 0666 so the umask (and a default ACL) shapes a new file's mode.
    Fd fd(::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      if (refuses_new_files(errno)) return save;
      return failure(errno);
    }
    save.temp_ = temp;
    save.fd_ = fd.release();
    if (::flock(save.fd_, LOCK_EX) != 0) return failure(errno);
    struct stat made {};
    if (::fstat(save.fd_, &made) != 0) return failure(errno);
    if (made.st_nlink == 0) {
      // Taken for a stale one between its creation and its lock: the name is gone.
      ::close(std::exchange(save.fd_, -1));
      save.temp_.clear();
      continue;
    }
    if (target.value().way == Way::replace) {
      Result<bool> same = take_over(save.fd_, target.value().old);
      if (!same) return Error{same.error()};
      if (!same.value()) save.discard();  // the group would change
    }
    return save;
  }
  return failure(EEXIST);
}

int FileSave::add(std::span<const std::uint8_t> bytes) {
  if (in_place()) {
    held_.insert(held_.end(), bytes.begin(), bytes.end());
    return 0;
  }
  return write_all(fd_, bytes);
}

Status FileSave::finish() {
  if (in_place()) {
    std::vector<std::uint8_t> bytes = std::move(held_);
    return write_in_place(target_, bytes);
  }
  // Looked at again: the target may have changed since the first piece.
  Result<Target> target = look_at(target_);
  if (!target) {
    discard();
    return Error{target.error()};
  }
  bool rename = target.value().way != Way::in_place;
  if (target.value().way == Way::replace) {
    Result<bool> same = take_over(fd_, target.value().old);
    if (!same) {
      discard();
      return Error{same.error()};
    }
    rename = same.value();
    if (rename) copy_user_attributes(target_, fd_);
  }
  if (!rename) {
    Status copied = copy_in_place(fd_, target_);
    discard();
    return copied;
  }
  // Renamed while still open and locked, so no other save takes it for a stale one.
  if (::fsync(fd_) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    discard();
    return failure(err);
  }
  temp_.clear();
  const int rc = ::close(std::exchange(fd_, -1));
  Fd dir(::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  if (rc != 0) return failure(errno);
  return ok_status();
}

Status write_in_place(const std::string& path, std::span<const std::uint8_t> bytes) {
  Result<Fd> opened = open_regular_file(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (!opened) return Error{"write failed: " + opened.error()};
  Fd& fd = opened.value();
  if (int err = write_all(fd.get(), bytes); err != 0) return failure(err);
  if (::fsync(fd.get()) != 0) return failure(errno);
  if (fd.close() != 0) return failure(errno);
  return ok_status();
}

}  // namespace lumivex
