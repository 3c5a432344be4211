/*
 * Words why a start does not open, and checks the user folders the start needs before any web view
 * exists. check_user_folders makes the data and cache folders. It refuses a folder that can never
 * be made or one that is not the user's own, and records lesser failures in data_unmade or
 * cache_unmade. It then checks the paths the web process's sandbox binds. unkept_storage_script
 * builds the page script used when the data folder keeps nothing.
 */
#include "gtk/storage_guard.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>

#include "core/user_folders.h"
#include "gtk/sandbox_binds.h"

namespace lumivex::gtk {

std::string storage_refusal_text(const std::string& product, const std::string& data_folder,
                                 const StorageClaimAttempt& refused) {
  // A StorageInUse names its holder; any other alternative is read as a failure to lock, with the
  // message of an Error alternative, or a fixed phrase when there is none.
  if (const auto* in_use = std::get_if<StorageInUse>(&refused)) {
    const std::string who =
        in_use->holder > 0 ? " (process " + std::to_string(in_use->holder) + ")" : "";
    return product + " is already open" + who + " on this user's data in " + data_folder +
           ". Only one copy may use it at a time, or the saves of one would be lost; this copy "
           "does not open. Use the window that is already open.";
  }
  const auto* error = std::get_if<Error>(&refused);
  const std::string why = error != nullptr ? error->message : "no lock was taken";
  return product + " cannot lock this user's data in " + data_folder + ": " + why +
         ". Without the lock a second copy could open the same data and the saves of one would "
         "be lost; this copy does not open.";
}

UserFoldersCheck check_user_folders(const std::string& product, const std::string& application) {
  const std::string data = user_data_folder(application);
  const std::string cache = user_cache_folder(application);
  const auto not_made = [&](const char* kind, const std::string& folder, const std::string& why) {
    return product + " does not open, since the folder for this user's " + kind +
           " cannot be made at " + folder + ": " + why + ".";
  };
  const auto not_own = [&](const char* kind, const std::string& folder, const std::string& why) {
    return product + " does not open, since the folder for this user's " + kind + " at " + folder +
           " is not this user's own: " + why +
           ". Others could change or take away what is kept there.";
  };
  const auto not_bound = [&](const std::string& what, const std::string& path,
                             const std::string& why) {
    return product + " does not open, since the web view's sandbox cannot take " + what + " " +
           path + ": " + why + ".";
  };

  UserFoldersCheck check;
  // Data is checked before cache, and each refusal returns at once, so a start refused over its
  // data folder never has its cache folder made.
  const std::pair<const char*, const std::string*> folders[] = {{"data", &data}, {"cache", &cache}};
  for (const auto& [kind, folder] : folders) {
    std::optional<FolderNotMade> failed = make_user_folder(*folder);
    // Only a failure marked never is refused outright; any other failure is refused only when the
    // ownership check below also finds fault, and is otherwise recorded.
    if (failed && failed->never) {
      check.refusal = not_made(kind, *folder, failed->why);
      return check;
    }
    if (std::optional<std::string> why = not_the_users_own(*folder)) {
      check.refusal = not_own(kind, *folder, *why);
      return check;
    }
    if (failed) {
      (folder == &data ? check.data_unmade : check.cache_unmade) =
          "the folder for this user's " + std::string(kind) + " cannot be made at " + *folder +
          ": " + failed->why;
    }
  }
  // The web process's sandbox binds this folder where it is there or can be made; a file in its
  // way kills that process as one in the data folder's own way would.
  const std::string media_keys = data + "/mediakeys/v1";
  // The checks run in order and the first to fail sets the refusal. The X authority file is
  // checked only when the mediakeys path passes both checks and XAUTHORITY names a non-empty file;
  // with it unset, nothing more is checked.
  if (std::optional<std::string> why = not_a_folder_in_the_way(media_keys)) {
    check.refusal = not_made("data", media_keys, *why);
  } else if (std::optional<std::string> why = unbindable(media_keys)) {
    check.refusal = not_bound("the folder", media_keys, *why);
  } else if (std::optional<std::string> xauth = x_authority_file()) {
    if (std::optional<std::string> why = unbindable(*xauth)) {
      check.refusal = not_bound("the X authority file", *xauth, *why);
    }
  }
  return check;
}

std::string unkept_storage_script(std::string_view reason) {
  const std::string message = nlohmann::json(std::string(reason))
                                  .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  // Replacing setItem on Storage.prototype makes writes to both localStorage and sessionStorage
  // throw QuotaExceededError; writable and configurable leave the property redefinable as before.
  return R"js((() => {
  const refuse = function setItem() {
    throw new DOMException()js" +
         message + R"js(, 'QuotaExceededError');
  };
  Object.defineProperty(Storage.prototype, 'setItem', { value: refuse, writable: true, configurable: true });
})();
)js";
}

}  // namespace lumivex::gtk
