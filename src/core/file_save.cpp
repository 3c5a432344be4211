#include "core/file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "core/byte_source.h"
#include "core/file_names.h"
#include "core/file_ops.h"
#include "core/followed_links.h"
#include "core/kept_copy.h"

namespace lumivex {
namespace {

constexpr const char* kAccessList = "system.posix_acl_access";

InPlaceStepWatch step_watch = nullptr;

void reached(InPlaceStep step, int fd) {
  if (step_watch != nullptr) step_watch(step, fd);
}

Error failure(int errno_value) { return Error{"write failed: " + os_message(errno_value)}; }

std::string name_in_folder(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

bool refuses_new_files(int errno_value) {
  return errno_value == EACCES || errno_value == EPERM || errno_value == EROFS;
}

// The folder opened for naming files in it; one that may not be listed is still usable so.
Fd open_folder(const std::string& path) {
  Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid() && errno == EACCES) {
    dir = Fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  return dir;
}

// Claims the room for `size` bytes without changing the file, so that writing them later cannot
// run out of it. A file system that cannot reserve room is written without.
int reserve(int fd, off_t size) {
  if (size <= 0) return 0;
  while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
    if (errno == EINTR) continue;
    if (errno == EOPNOTSUPP || errno == ENOSYS) return 0;
    return errno;
  }
  return 0;
}

// Writes `source` as the whole content of `fd`; 0 or the errno.
int rewrite(int fd, const ByteSource& source) {
  reached(InPlaceStep::writing, fd);
  if (int err = copy_into(fd, 0, source); err != 0) return err;
  reached(InPlaceStep::written, fd);
  if (::ftruncate(fd, source.size) != 0) return errno;
  reached(InPlaceStep::cut, fd);
  if (::fsync(fd) != 0) return errno;
  reached(InPlaceStep::synced, fd);
  return 0;
}

std::string absolute_path(const std::string& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec).lexically_normal();
  if (ec) return path;
  if (!full.has_filename() && full != full.root_path()) full = full.parent_path();
  return full.string();
}

// Writes `source` over the file at `path` (created when missing) in place. Room for the new bytes
// is reserved before anything is written, and a record of the old and new bytes is kept in the
// record folder until the new ones are on disk: a full disk leaves the file as it was, a failed
// write puts its old bytes back, and after a kill the next read of the file or save of it or in
// its folder finishes what the save left part-written.
Status overwrite(const std::string& path, const ByteSource& source, const SaveRecords& records) {
  // A file that may be written but not read is written without a record of its old bytes.
  const bool readable = ::access(path.c_str(), R_OK) == 0;
  // `path` has its links followed already: one there now was put in its place since, by whoever
  // may, and was never held to the rule for links.
  Result<Fd> opened =
      open_regular_file(path, (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_NOFOLLOW);
  if (!opened) return Error{"write failed: " + opened.error()};
  const int fd = opened.value().get();
  struct stat old {};
  if (::fstat(fd, &old) != 0) return failure(errno);
  if (int err = reserve(fd, source.size); err != 0) return failure(err);
  std::optional<KeptRecord> kept;
  if (readable) {
    if (int err = keep_record(records, absolute_path(path), fd, old.st_size, source, kept);
        err != 0) {
      return failure(err);
    }
    if (kept) reached(InPlaceStep::kept, fd);
  }
  auto drop = [&kept] {
    reached(InPlaceStep::dropping, -1);
    kept->drop();
  };
  if (int err = rewrite(fd, source); err != 0) {
    if (kept && rewrite(fd, kept->old_bytes) == 0) drop();
    return failure(err);
  }
  if (kept) drop();
  if (opened.value().close() != 0) return failure(errno);
  return ok_status();
}

// The file a path names once its symbolic links are followed; for a dangling link, the name it
// ends at. A link that may not be followed refuses the save.
Result<std::string> resolve_links(const std::string& path) {
  Result<std::string> real = follow_links(path);
  if (!real) return Error{"write failed: " + real.error()};
  return real;
}

// How a save writes its target: a new file or a replacement renamed over it, or the target itself.
enum class Way { create, replace, in_place };

struct Target {
  Way way = Way::create;
  std::string real;  // the file written: the path, or where its links lead
  struct stat old {};
};

Error write_refusal(const std::string& path, mode_t mode) {
  return Error{"write failed: " + refusal(path, mode).message};
}

// The way to write `path` as it is now. What is not a regular file is never replaced nor written.
Result<Target> look_at(const std::string& path) {
  Result<std::string> real = resolve_links(path);
  if (!real) return Error{real.error()};
  Target target;
  target.real = std::move(real).value();
  if (::lstat(target.real.c_str(), &target.old) != 0) return target;
  if (!S_ISREG(target.old.st_mode)) return write_refusal(path, target.old.st_mode);
  // A rename would bypass a read-only file's protection, which an in-place write keeps.
  if (::access(target.real.c_str(), W_OK) != 0) return failure(errno);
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

bool no_list(int errno_value) { return errno_value == ENODATA || errno_value == EOPNOTSUPP; }

// The replacement gets the old file's access-control list, or none when the old file has none
// (not the folder's default that a new file takes). False when that cannot be done: dropping an
// entry would take away someone's access.
bool copy_access_list(const std::string& path, int fd) {
  std::vector<char> value;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ssize_t size = ::lgetxattr(path.c_str(), kAccessList, nullptr, 0);
    if (size < 0) {
      return no_list(errno) && (::fremovexattr(fd, kAccessList) == 0 || no_list(errno));
    }
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::lgetxattr(path.c_str(), kAccessList, value.data(), value.size());
    if (got >= 0) {
      return ::fsetxattr(fd, kAccessList, value.data(), static_cast<std::size_t>(got), 0) == 0;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

}  // namespace

void watch_in_place_steps(InPlaceStepWatch watch) { step_watch = watch; }

FileSave::FileSave(FileSave&& other) noexcept { *this = std::move(other); }

FileSave& FileSave::operator=(FileSave&& other) noexcept {
  if (this != &other) {
    discard();
    target_ = std::move(other.target_);
    records_ = std::move(other.records_);
    folder_ = std::move(other.folder_);
    dir_ = std::move(other.dir_);
    temp_ = std::exchange(other.temp_, {});
    fd_ = std::exchange(other.fd_, -1);
    held_ = std::move(other.held_);
  }
  return *this;
}

FileSave::~FileSave() { discard(); }

void FileSave::discard() {
  if (!temp_.empty()) ::unlinkat(dir_.get(), temp_.c_str(), 0);
  if (fd_ >= 0) ::close(fd_);
  temp_.clear();
  fd_ = -1;
}

Result<FileSave> FileSave::begin(const std::string& path, const SaveRecords& records) {
  if (auto parent = ensure_parent_folder(path); !parent) return Error{parent.error()};
  FileSave save;
  save.target_ = path;
  save.records_ = records;
  Result<Target> target = look_at(path);
  if (!target) return Error{target.error()};
  save.folder_ = folder_of(target.value().real);
  // What it answers is for a read: this save writes the whole file anew, so a torn file that
  // cannot be finished is replaced all the same, or refused by the save's own steps.
  static_cast<void>(settle_killed_save_of(target.value().real, records));
  settle_saves_in_folder(records, absolute_path(save.folder_));
  Fd dir = open_folder(save.folder_);
  const int opened = errno;
  if (dir.valid()) tidy_folder(dir.get(), records.locks);
  if (target.value().way == Way::in_place) return save;
  if (!dir.valid()) {
    if (refuses_new_files(opened)) return save;
    return failure(opened);
  }

  // Created with 0666 so the umask (and a default ACL) shapes a new file's mode.
  int error = 0;
  Fd fd = create_temp(dir.get(), 0666, records.locks, save.temp_, error);
  if (!fd.valid()) {
    save.temp_.clear();
    if (refuses_new_files(error)) return save;
    return failure(error);
  }
  save.dir_ = std::move(dir);
  save.fd_ = fd.release();
  if (target.value().way == Way::replace) {
    Result<bool> same = take_over(save.fd_, target.value().old);
    if (!same) return Error{same.error()};
    if (!same.value()) save.discard();  // the group would change
  }
  return save;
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
    return write_in_place(target_, bytes, records_);
  }
  // Looked at again: the target may have changed since the first piece.
  Result<Target> target = look_at(target_);
  if (!target) {
    discard();
    return Error{target.error()};
  }
  const Target& now = target.value();
  // A link now leading to another folder gets the bytes in place there.
  bool rename = now.way != Way::in_place && folder_of(now.real) == folder_;
  if (rename && now.way == Way::replace) {
    Result<bool> same = take_over(fd_, now.old);
    if (!same) {
      discard();
      return Error{same.error()};
    }
    rename = same.value();
    if (rename) {
      copy_user_attributes(now.real, fd_);
      rename = copy_access_list(now.real, fd_);
    }
  }
  if (!rename) {
    struct stat written {};
    Status copied = ::fstat(fd_, &written) == 0
                        ? overwrite(now.real, from_file(fd_, written.st_size), records_)
                        : Status(failure(errno));
    discard();
    return copied;
  }
  // Renamed while still open and locked, so no other save takes it for a stale one.
  const std::string name = name_in_folder(now.real);
  if (::fsync(fd_) != 0 || ::renameat(dir_.get(), temp_.c_str(), dir_.get(), name.c_str()) != 0) {
    const int err = errno;
    discard();
    return failure(err);
  }
  temp_.clear();
  const int rc = ::close(std::exchange(fd_, -1));
  ::fsync(dir_.get());
  if (rc != 0) return failure(errno);
  return ok_status();
}

Status write_in_place(const std::string& path, std::span<const std::uint8_t> bytes,
                      const SaveRecords& records) {
  Result<std::string> real = resolve_links(path);
  if (!real) return Error{real.error()};
  return overwrite(real.value(), from_memory(bytes), records);
}

}  // namespace lumivex
