#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/result.h"

namespace lumivex {

// The lock file inside a storage folder.
inline constexpr const char* kStorageLockName = "editor.lock";

// An exclusive lock on a storage folder, held while the object lives. The kernel drops it with
// the last descriptor, so an editor that crashed or was killed leaves no stale lock behind.
class StorageLock {
 public:
  explicit StorageLock(int fd) : fd_(fd) {}
  StorageLock(StorageLock&& other) noexcept;
  StorageLock& operator=(StorageLock&& other) noexcept;
  StorageLock(const StorageLock&) = delete;
  StorageLock& operator=(const StorageLock&) = delete;
  ~StorageLock();

 private:
  int fd_ = -1;
};

// Another editor holds the lock; `holder` is its process id as it wrote it, or -1.
struct StorageInUse {
  long holder = -1;
};

// The lock, the news that another editor has it, or why no lock could be taken.
using StorageLockAttempt = std::variant<StorageLock, StorageInUse, Error>;

// Creates `folder` (mode 0700) when missing and takes the lock of its lock file without waiting,
// then writes this process's id into it. A lock taken earlier in this same process counts as
// held by another: the lock belongs to one open file, not to the process.
StorageLockAttempt lock_storage(const std::string& folder);

// The application's name on the session bus for one storage folder, so that a second start on
// the same storage finds the first and one on another storage does not: the configured id for
// the default folder (desktops match windows to their menu entry by it), and that id with a mark
// made from the folder's path for any other.
std::string storage_application_id(std::string_view application_id, std::string_view folder,
                                   std::string_view default_folder);

}  // namespace lumivex
