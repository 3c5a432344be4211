/*
 * Makes the randomly named temporary files that saves write into and removes the ones left behind.
 * create_temp creates a new name exclusively and locks it for as long as the save holds it open.
 * tidy_folder removes only matching names whose lock it can take without waiting. Because both
 * take the same exclusive lock, a file that tidying unlinks just before its creator locks it shows
 * zero links, and create_temp tries another name.
 */
#include "core/temp_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace lumivex {
namespace {

constexpr std::string_view kTempPrefix = ".lumivex-nivo-save-";
constexpr std::string_view kTempSuffix = ".tmp";
// Six characters from 62 letters give 62^6 (about 5.7e10) names; is_save_temp_name checks exactly
// this length and alphabet.
constexpr std::size_t kTempRandom = 6;
constexpr std::string_view kTempLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string temp_name() {
  unsigned char random[kTempRandom] = {};
  // A short or failed getrandom falls back to rand.
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    for (std::size_t i = 0; i < kTempRandom; ++i) {
      random[i] = static_cast<unsigned char>(::rand());  // NOLINT: any spread will do here
    }
  }
  std::string name(kTempPrefix);
  // Example: a random byte of 200 gives 200 % 62 = 14, the letter 'O'.
  for (unsigned char r : random) name += kTempLetters[r % kTempLetters.size()];
  name += kTempSuffix;
  return name;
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

Fd create_temp(int dir, mode_t mode, const LockCalls& locks, std::string& name, int& error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temp_name();
    Fd fd(::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      error = errno;
      return fd;
    }
    struct stat made {};
    const bool locked = locks.lock_own_file(fd.get(), LOCK_EX) == 0;
    // Any lock failure other than a file system that takes no locks, or a failed fstat, unlinks
    // the new file and returns invalid.
    if ((!locked && !takes_no_locks(errno)) || ::fstat(fd.get(), &made) != 0) {
      error = errno;
      ::unlinkat(dir, name.c_str(), 0);
      return Fd(-1);
    }
    // The descriptor is still returned, so callers must test it, not `error`, for success.
    if (!locked) error = ENOLCK;
    // Taken for a stale one between its creation and its lock: the name is gone.
    if (made.st_nlink == 0) continue;
    return fd;
  }
  error = EEXIST;
  return Fd(-1);
}

void tidy_folder(int dir, const LockCalls& locks) {
  for (const std::string& name : names_in_folder(dir)) {
    if (!is_save_temp_name(name)) continue;
    Fd file(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) continue;
    struct stat opened {};
    struct stat named {};
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_uid != ::geteuid()) {
      continue;
    }
    if (locks.lock_own_file(file.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a save under way
    // Same device and inode: the name still leads to the file that was locked, not to one put
    // there since.
    if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      ::unlinkat(dir, name.c_str(), 0);
    }
  }
}

}  // namespace lumivex
