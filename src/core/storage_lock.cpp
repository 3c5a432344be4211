#include "core/storage_lock.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace lumivex {

namespace {

std::string os_error(int err) { return std::strerror(err); }

// Open-file-description locks: released when the last descriptor of the open file closes, never
// shared with the web processes (the descriptor is close-on-exec), and they conflict between two
// opens in one process as between two processes.
struct flock whole_file(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

long read_holder(int fd) {
  char text[32] = {};
  const ssize_t got = pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return -1;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return end != text && pid > 0 ? pid : -1;
}

void write_holder(int fd) {
  const std::string text = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) == 0) {
    // Only a hint for the message of a refused start: a failed write changes nothing else.
    [[maybe_unused]] const ssize_t written = pwrite(fd, text.data(), text.size(), 0);
  }
}

}  // namespace

StorageLock::StorageLock(StorageLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

StorageLock& StorageLock::operator=(StorageLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

StorageLock::~StorageLock() {
  if (fd_ >= 0) close(fd_);
}

StorageLockAttempt lock_storage(const std::string& folder) {
  if (g_mkdir_with_parents(folder.c_str(), S_IRWXU) != 0) {
    return Error{"cannot create the storage folder " + folder + ": " + os_error(errno)};
  }
  const std::string path = (std::filesystem::path(folder) / kStorageLockName).string();
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return Error{"cannot open the lock file " + path + ": " + os_error(errno)};
  StorageLock lock(fd);
  struct flock request = whole_file(F_WRLCK);
  if (fcntl(fd, F_OFD_SETLK, &request) != 0) {
    const int err = errno;
    if (err == EAGAIN || err == EACCES) return StorageInUse{read_holder(fd)};
    return Error{"cannot lock " + path + ": " + os_error(err)};
  }
  write_holder(fd);
  return lock;
}

std::string storage_application_id(std::string_view application_id, std::string_view folder,
                                   std::string_view default_folder) {
  if (folder == default_folder) return std::string(application_id);
  gchar* digest = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(folder.data()), folder.size());
  // An element may not start with a digit.
  std::string id = std::string(application_id) + ".s" + std::string(digest, 16);
  g_free(digest);
  return id;
}

}  // namespace lumivex
