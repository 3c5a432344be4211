#pragma once

#include <optional>
#include <string>
#include <variant>

#include "core/file_locks.h"
#include "core/result.h"

namespace lumivex {

// The file inside a storage folder that names the editor holding it, and is locked too.
inline constexpr const char* kStorageLockName = "editor.lock";

// An exclusive lock on a storage folder, held while the object lives: on the folder itself, and
// on its lock file where that can be had. The kernel drops both with the last descriptor, so an
// editor that crashed or was killed leaves no stale lock behind.
class StorageLock {
 public:
  StorageLock(int folder_fd, int file_fd) : folder_fd_(folder_fd), file_fd_(file_fd) {}
  StorageLock(StorageLock&& other) noexcept;
  StorageLock& operator=(StorageLock&& other) noexcept;
  StorageLock(const StorageLock&) = delete;
  StorageLock& operator=(const StorageLock&) = delete;
  ~StorageLock();

 private:
  void release();

  int folder_fd_ = -1;
  int file_fd_ = -1;
};

// Another editor holds the lock; `holder` is its process id as it wrote it, or -1.
struct StorageInUse {
  long holder = -1;
};

// The storage's file system takes no locks at all (ENOLCK or EOPNOTSUPP from both lock calls,
// as on a network file system without its lock service); `why` says so.
struct NoLocksThere {
  std::string why;
};

// The lock, the news that another editor has it, or why no lock could be taken.
using StorageLockAttempt = std::variant<StorageLock, StorageInUse, NoLocksThere, Error>;

// Creates `folder` (mode 0700) when missing and locks it without waiting, then writes this
// process's id into its lock file. Two locks are tried: one on the folder, which nothing inside
// it can spoil, and one on the lock file, which works where the folder's cannot (a network file
// system); either held by another means the storage is in use. A lock taken earlier in this same
// process counts as held by another: the lock belongs to one open file, not to the process.
StorageLockAttempt lock_storage(const std::string& folder,
                                const LockCalls& calls = system_lock_calls());

// Nothing when this process may create and replace files in `folder`, else why not.
std::optional<std::string> storage_unwritable(const std::string& folder);

// What a start on a storage folder may do: run with the lock, or on a storage that keeps
// nothing written to it without one, since no copy there loses anything to another.
struct StorageClaim {
  std::optional<StorageLock> lock;
  // Why nothing written to the storage is kept; none where it can be written.
  std::optional<std::string> unkept;
  // Why no lock is held on a storage whose file system takes none; a start there warns of it.
  std::optional<std::string> unlocked;
};

// A start may run (the claim), must not because another editor has the storage, or must not
// because the storage can be written but not locked (the error says why). A storage whose file
// system takes no locks is the one exception: no copy could ever run there otherwise.
using StorageClaimAttempt = std::variant<StorageClaim, StorageInUse, Error>;

StorageClaimAttempt claim_storage(const std::string& folder,
                                  const LockCalls& calls = system_lock_calls());

}  // namespace lumivex
