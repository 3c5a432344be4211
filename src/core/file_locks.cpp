/*
 * Supplies the real lock calls behind LockCalls and classifies the errno values that mean locking
 * is unavailable.
 */
#include "core/file_locks.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace lumivex {
namespace {

int flock_folder(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB); }

int lock_whole_file(int fd) {
  struct flock request {};
  request.l_type = F_WRLCK;
  // A zero start and length from SEEK_SET cover the whole file, however far it grows.
  request.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &request);
}

}  // namespace

int flock_own_file(int fd, int operation) { return ::flock(fd, operation); }

LockCalls system_lock_calls() { return LockCalls{flock_folder, lock_whole_file, flock_own_file}; }

bool takes_no_locks(int errno_value) { return errno_value == ENOLCK || errno_value == EOPNOTSUPP; }

}  // namespace lumivex
