#pragma once

namespace lumivex {

// flock itself, with `operation`.
int flock_own_file(int fd, int operation);

// The lock calls the editor takes its own files with, each answering 0, or -1 with errno set, as
// flock does. Tests put in calls that play a file system without locks.
struct LockCalls {
  int (*lock_folder)(int fd);  // flock on a storage folder, exclusive and without waiting
  int (*lock_file)(int fd);    // an exclusive open-file-description lock on a whole lock file
  // On a save's temporary file or record: held while that save is under way.
  int (*lock_own_file)(int fd, int operation) = flock_own_file;
};

LockCalls system_lock_calls();

// ENOLCK or EOPNOTSUPP from a lock call: the file system takes no locks at all, as a network file
// system without its lock service.
bool takes_no_locks(int errno_value);

}  // namespace lumivex
