#include "core/file_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <utility>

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

  struct stat old {};
  const bool exists = ::lstat(path.c_str(), &old) == 0;
  if (exists && S_ISLNK(old.st_mode)) return save;  // in place, through the link
  const bool replacing = exists && S_ISREG(old.st_mode);
  // A rename would bypass a read-only file's protection, which an in-place write keeps.
  if (replacing && ::access(path.c_str(), W_OK) != 0) return failure(errno);
  if (replacing && (old.st_uid != ::geteuid() || old.st_nlink > 1)) return save;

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
    if (!replacing) return save;
    if (::fchmod(save.fd_, old.st_mode & 0777) != 0) return failure(errno);
    if (made.st_gid != old.st_gid && ::fchown(save.fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
      save.discard();  // the group would change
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
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return failure(errno);
  if (int err = write_all(fd.get(), bytes); err != 0) return failure(err);
  if (::fsync(fd.get()) != 0) return failure(errno);
  if (fd.close() != 0) return failure(errno);
  return ok_status();
}

}  // namespace lumivex
