#include "core/file_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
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

constexpr std::string_view kTempPrefix = ".lumivex-nivo-save-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempRandom = 6;
constexpr std::string_view kTempLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr const char* kAccessList = "system.posix_acl_access";

InPlaceStepWatch step_watch = nullptr;
FileLockCall lock_call = nullptr;

int lock(int fd, int operation) {
  return lock_call != nullptr ? lock_call(fd, operation) : ::flock(fd, operation);
}

void reached(InPlaceStep step, int fd) {
  if (step_watch != nullptr) step_watch(step, fd);
}

Error failure(int errno_value) { return Error{"write failed: " + os_message(errno_value)}; }

std::string folder_of(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

std::string name_in_folder(const std::string& path) {
  return std::filesystem::path(path).filename().string();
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

bool takes_no_locks(int errno_value) { return errno_value == ENOLCK || errno_value == EOPNOTSUPP; }

// A new temporary file of ours in the folder, locked, its name in `name`; invalid with `error`.
// On a file system that takes no locks it is made unlocked, with `error` ENOLCK: no tidying can
// take the lock to remove it there either.
Fd create_temp(int dir, mode_t mode, std::string& name, int& error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temp_name();
    Fd fd(::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      error = errno;
      return fd;
    }
    struct stat made {};
    const bool locked = lock(fd.get(), LOCK_EX) == 0;
    if ((!locked && !takes_no_locks(errno)) || ::fstat(fd.get(), &made) != 0) {
      error = errno;
      ::unlinkat(dir, name.c_str(), 0);
      return Fd(-1);
    }
    if (!locked) error = ENOLCK;
    // Taken for a stale one between its creation and its lock: the name is gone.
    if (made.st_nlink == 0) continue;
    return fd;
  }
  error = EEXIST;
  return Fd(-1);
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

// The record of a file about to be written in place, made in the record folder and on disk
// before the file is touched; removed once the new bytes are.
struct KeptCopy {
  int dir = -1;
  std::string name;
  Fd fd{-1};  // locked: no other save takes it for one a killed save left
  ByteSource old_bytes;

  void drop() {
    reached(InPlaceStep::dropping, -1);
    ::unlinkat(dir, name.c_str(), 0);
    ::fsync(dir);
    fd = Fd(-1);
  }
};

// Where a record cannot be made for want of room or of the right to write, the file is written
// without one.
bool no_room_for_record(int errno_value) {
  return refuses_new_files(errno_value) || errno_value == ENOSPC || errno_value == EDQUOT ||
         takes_no_locks(errno_value);
}

// 0 with the record of the file at `path` made in the record folder `dir`, or the errno of the
// step that failed (the record then is gone).
int keep_record(int dir, const std::string& path, int file, off_t size, const ByteSource& fresh,
                KeptCopy& kept) {
  const std::optional<FileIdentity> id = identity_of(file);
  if (!id) return errno;
  std::string temp;
  int error = 0;
  // Only its owner may read it: the old bytes may be another user's.
  Fd copy = create_temp(dir, 0600, temp, error);
  if (!copy.valid()) return error;
  // A record no one can lock is never taken for settling either: none is kept.
  if (error != 0) {
    ::unlinkat(dir, temp.c_str(), 0);
    return error;
  }
  error = write_kept_record(copy.get(), *id, path, from_file(file, size), fresh);
  if (error == 0 && ::fsync(copy.get()) != 0) error = errno;
  const std::string name = kept_record_name(*id);
  if (error == 0 && ::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlinkat(dir, temp.c_str(), 0);
    return error;
  }
  ::fsync(dir);
  kept.dir = dir;
  kept.name = name;
  kept.old_bytes = old_bytes_in_record(copy.get(), path, size);
  kept.fd = std::move(copy);
  reached(InPlaceStep::kept, file);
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
  Fd dir(-1);
  std::optional<KeptCopy> kept;
  if (readable) dir = open_record_folder(records, true);
  if (dir.valid()) {
    KeptCopy copy;
    const int err = keep_record(dir.get(), absolute_path(path), fd, old.st_size, source, copy);
    if (err != 0 && !no_room_for_record(err)) return failure(err);
    if (err == 0) kept = std::move(copy);
  }
  if (int err = rewrite(fd, source); err != 0) {
    if (kept && rewrite(fd, kept->old_bytes) == 0) kept->drop();
    return failure(err);
  }
  if (kept) kept->drop();
  if (opened.value().close() != 0) return failure(errno);
  return ok_status();
}

struct DirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Removes the temporary files of ours whose save is over (no process holds their lock). A lock is
// taken while a file is removed, so a save that is just creating it sees it gone and makes another.
void tidy_folder(int folder) {
  Fd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.valid()) return;
  const int dir_fd = listing.get();
  std::unique_ptr<DIR, DirClose> dir(::fdopendir(dir_fd));
  if (!dir) return;
  listing.release();
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!is_save_temp_name(entry->d_name)) continue;
    Fd file(::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) continue;
    struct stat opened {};
    struct stat named {};
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_uid != ::geteuid()) {
      continue;
    }
    if (lock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a save under way
    if (::fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      ::unlinkat(dir_fd, entry->d_name, 0);
    }
  }
}

// Settles the records whose saved path is one `concerns` names, each over the file that path
// names now; a record whose file has gone elsewhere stays for a read through its new name.
// Records of saves killed while writing them are removed with the other stale files.
void settle_records(const SaveRecords& records,
                    const std::function<bool(const std::string&)>& concerns) {
  Fd dir = open_record_folder(records, false);
  if (!dir.valid()) return;
  tidy_folder(dir.get());
  for_each_record(dir.get(), [&](const std::string& name) {
    settle_kept_record(dir.get(), name, [&](const RecordHead& head) {
      return concerns(head.path) ? open_to_settle(head.path, head.id) : FileToSettle{};
    });
  });
  drop_stale_records(dir.get());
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

bool is_save_temp_name(std::string_view name) {
  if (name.size() != kTempPrefix.size() + kTempRandom + kTempSuffix.size()) return false;
  if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return false;
  for (char c : name.substr(kTempPrefix.size(), kTempRandom)) {
    if (kTempLetters.find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool is_kept_copy_name(std::string_view name) { return identity_in_record_name(name).has_value(); }

void watch_in_place_steps(InPlaceStepWatch watch) { step_watch = watch; }

void use_file_lock_call(FileLockCall call) { lock_call = call; }

Status settle_killed_save_of(const std::string& path, const SaveRecords& records) {
  const std::optional<FileIdentity> id = identity_of_regular_file(path);
  if (!id) return ok_status();
  Fd dir = open_record_folder(records, false);
  const std::string name = kept_record_name(*id);
  if (!dir.valid() || ::faccessat(dir.get(), name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0) {
    return ok_status();
  }
  const Settled settled = settle_kept_record(
      dir.get(), name, [&](const RecordHead& head) { return open_to_settle(path, head.id); });
  if (settled == 0) return ok_status();
  return Error{"read failed: " + page_text_of_path(path) +
               " is incomplete, a save into it was stopped part-way and it cannot be finished: " +
               os_message(settled)};
}

void settle_kept_saves(const SaveRecords& records) {
  settle_records(records, [](const std::string&) { return true; });
}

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
  settle_killed_save_of(target.value().real, records);
  const std::string folder = absolute_path(save.folder_);
  settle_records(records, [&](const std::string& saved) { return folder_of(saved) == folder; });
  Fd dir = open_folder(save.folder_);
  const int opened = errno;
  if (dir.valid()) tidy_folder(dir.get());
  if (target.value().way == Way::in_place) return save;
  if (!dir.valid()) {
    if (refuses_new_files(opened)) return save;
    return failure(opened);
  }

  // Created with 0666 so the umask (and a default ACL) shapes a new file's mode.
  int error = 0;
  Fd fd = create_temp(dir.get(), 0666, save.temp_, error);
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
