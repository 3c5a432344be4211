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

// Why a start does not open where the folder of this user's data or cache for `application`
// cannot be made a folder: the web view's sandbox would end the program without a word. None
// where both are folders (made now where they were missing).
std::optional<std::string> user_folders_refusal(const std::string& product,
                                                const std::string& application);

// A script run in the page before its own where the storage folder keeps nothing (see
// StorageClaim::unkept): the page's local storage refuses every write as a full one does, so the
// page tells the user that nothing is being kept instead of showing writes that are lost when
// it closes. `reason` becomes the message of the error each write throws.
std::string unkept_storage_script(std::string_view reason);

}  // namespace lumivex::gtk
