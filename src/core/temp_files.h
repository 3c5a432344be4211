#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "core/file_locks.h"
#include "core/file_ops.h"

namespace lumivex {

// Temporary files of a save are named ".lumivex-nivo-save-XXXXXX.tmp" in the folder they are made
// in: short whatever the target's name, and recognisable when a killed save leaves one behind.
bool is_save_temp_name(std::string_view name);

// A new temporary file of ours in the folder `dir`, locked while it lives, its name in `name`;
// invalid with `error`. On a file system that takes no locks it is made unlocked, with `error`
// ENOLCK: no tidying can take the lock to remove it there either.
Fd create_temp(int dir, mode_t mode, const LockCalls& locks, std::string& name, int& error);

// Removes the temporary files of ours in the folder `dir` whose save is over (no process holds
// their lock). A lock is taken while a file is removed, so a save that is just creating it sees
// it gone and makes another.
void tidy_folder(int dir, const LockCalls& locks);

}  // namespace lumivex
