#pragma once

// What a start says and does about the storage folder it runs on (see claim_storage).

#include <optional>
#include <string>
#include <string_view>

#include "core/storage_lock.h"

namespace lumivex::gtk {

// Why a start that `claim_storage` did not let run does not open, on the standard error output
// and in its dialog: another editor holds `data_folder`, or it could not be locked.
std::string storage_refusal_text(const std::string& product, const std::string& data_folder,
                                 const StorageClaimAttempt& refused);

// What a start may do with this user's data and cache folders for `application`, made now
// where they were missing.
struct UserFoldersCheck {
  // Why the start does not open: a folder that can never be one there, one that is not the
  // user's own, or a path the web view's sandbox binds and cannot (it would end the program
  // without a word).
  std::optional<std::string> refusal;
  // Why the data folder is not there to keep anything (no permission, a read-only disk): the
  // start goes on with its storage unkept.
  std::optional<std::string> data_unmade;
  // Why the cache folder is not there: the start goes on, caching nothing.
  std::optional<std::string> cache_unmade;
};

UserFoldersCheck check_user_folders(const std::string& product, const std::string& application);

// A script run in the page before its own where the storage folder keeps nothing (see
// StorageClaim::unkept): the page's local storage refuses every write as a full one does, so the
// page tells the user that nothing is being kept instead of showing writes that are lost when
// it closes. `reason` becomes the message of the error each write throws.
std::string unkept_storage_script(std::string_view reason);

}  // namespace lumivex::gtk
