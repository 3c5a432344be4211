#include "core/storage_lock.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "core/file_ops.h"

namespace lumivex {

namespace {

std::string os_error(int err) { return std::strerror(err); }

// One of the two locks: held, held by another, or neither and why.
struct Taken {
  Fd fd{-1};
  bool in_use = false;
  bool no_locks = false;  // the file system takes none
  std::string why;
};

// flock on the folder itself: belongs to the open file description, so it conflicts between two
// opens in one process as between two processes; the descriptor is close-on-exec, so the web
// processes never share it. A directory opens only for reading, which a network file system that
// emulates flock with byte-range locks refuses an exclusive lock on.
void lock_folder(const std::string& folder, const LockCalls& calls, Taken& taken) {
  taken.fd = Fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!taken.fd.valid()) {
    taken.why = os_error(errno);
    return;
  }
  if (calls.lock_folder(taken.fd.get()) != 0) {
    const int err = errno;
    taken.fd = Fd(-1);
    taken.in_use = err == EWOULDBLOCK;
    taken.no_locks = takes_no_locks(err);
    taken.why = os_error(err);
  }
}

// An open-file-description lock on the lock file, with the same ownership as the folder's.
void lock_file(const std::string& path, const LockCalls& calls, Taken& taken) {
  taken.fd = Fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                     S_IRUSR | S_IWUSR));
  if (!taken.fd.valid()) {
    taken.why = errno == ELOOP ? "it is a symbolic link" : os_error(errno);
    return;
  }
  struct stat info {};
  if (fstat(taken.fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    taken.fd = Fd(-1);
    taken.why = "it is not a regular file";
    return;
  }
  if (calls.lock_file(taken.fd.get()) != 0) {
    const int err = errno;
    taken.fd = Fd(-1);
    taken.in_use = err == EAGAIN || err == EACCES;
    taken.no_locks = takes_no_locks(err);
    taken.why = os_error(err);
  }
}

// The id a running holder wrote; -1 when there is none, or it names no running process (a
// holder that could not write its own leaves an older one in place).
long read_holder(const std::string& path) {
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat info {};
  if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  char text[32] = {};
  const ssize_t got = pread(fd.get(), text, sizeof text - 1, 0);
  if (got <= 0) return -1;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  if (end == text || pid <= 0) return -1;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM ? pid : -1;
}

void write_holder(int fd) {
  const std::string text = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) == 0) {
    // Only a hint for the message of a refused start: a failed write changes nothing else.
    [[maybe_unused]] const ssize_t written = pwrite(fd, text.data(), text.size(), 0);
  }
}

}  // namespace

StorageLock::StorageLock(StorageLock&& other) noexcept
    : folder_fd_(std::exchange(other.folder_fd_, -1)),
      file_fd_(std::exchange(other.file_fd_, -1)) {}

StorageLock& StorageLock::operator=(StorageLock&& other) noexcept {
  if (this != &other) {
    release();
    folder_fd_ = std::exchange(other.folder_fd_, -1);
    file_fd_ = std::exchange(other.file_fd_, -1);
  }
  return *this;
}

StorageLock::~StorageLock() { release(); }

void StorageLock::release() {
  if (folder_fd_ >= 0) close(std::exchange(folder_fd_, -1));
  if (file_fd_ >= 0) close(std::exchange(file_fd_, -1));
}

StorageLockAttempt lock_storage(const std::string& folder, const LockCalls& calls) {
  if (g_mkdir_with_parents(folder.c_str(), S_IRWXU) != 0) {
    return Error{"cannot create the storage folder " + folder + ": " + os_error(errno)};
  }
  const std::string path = (std::filesystem::path(folder) / kStorageLockName).string();
  Taken on_folder;
  lock_folder(folder, calls, on_folder);
  if (on_folder.in_use) return StorageInUse{read_holder(path)};
  // Taken as well where the folder's is held: an editor whose folder lock failed holds only this.
  Taken on_file;
  lock_file(path, calls, on_file);
  if (on_file.in_use) return StorageInUse{read_holder(path)};
  if (on_folder.no_locks && on_file.no_locks) {
    const std::string why =
        on_folder.why == on_file.why ? on_folder.why : on_folder.why + "; " + on_file.why;
    return NoLocksThere{"the file system of " + folder + " takes no locks (" + why +
                        "), so a second copy on it would not be kept out"};
  }
  if (!on_folder.fd.valid() && !on_file.fd.valid()) {
    return Error{"cannot lock the storage folder " + folder + " (" + on_folder.why +
                 ") nor its lock file " + path + " (" + on_file.why + ")"};
  }
  if (on_file.fd.valid()) write_holder(on_file.fd.get());
  return StorageLock(on_folder.fd.release(), on_file.fd.release());
}

std::optional<std::string> storage_unwritable(const std::string& folder) {
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return std::nullopt;
  return "cannot write into the storage folder " + folder + ": " + os_error(errno);
}

StorageClaimAttempt claim_storage(const std::string& folder, const LockCalls& calls) {
  StorageLockAttempt attempt = lock_storage(folder, calls);
  if (auto* in_use = std::get_if<StorageInUse>(&attempt)) return *in_use;
  std::optional<std::string> unkept = storage_unwritable(folder);
  if (auto* lock = std::get_if<StorageLock>(&attempt)) {
    return StorageClaim{std::move(*lock), std::move(unkept), std::nullopt};
  }
  if (auto* none = std::get_if<NoLocksThere>(&attempt)) {
    return StorageClaim{std::nullopt, std::move(unkept), std::move(none->why)};
  }
  // Unlocked, a second copy could run beside this one and one's saves would undo the other's.
  if (!unkept) return std::get<Error>(std::move(attempt));
  return StorageClaim{std::nullopt, std::move(unkept), std::nullopt};
}

}  // namespace lumivex
