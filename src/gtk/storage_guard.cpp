#include "gtk/storage_guard.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>

#include "core/user_folders.h"
#include "gtk/web_stack.h"

namespace lumivex::gtk {

std::string storage_refusal_text(const std::string& product, const std::string& data_folder,
                                 const StorageClaimAttempt& refused) {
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

std::optional<std::string> user_folders_refusal(const std::string& product,
                                                const std::string& application) {
  const std::pair<const char*, std::string> folders[] = {
      {"data", user_data_folder(application)},
      {"cache", user_cache_folder(application)},
  };
  const auto refused = [&](const char* kind, const std::string& folder, const std::string& why) {
    return product + " does not open, since the folder for this user's " + kind +
           " cannot be made at " + folder + ": " + why + ".";
  };
  for (const auto& [kind, folder] : folders) {
    if (std::optional<std::string> why = make_user_folder(folder)) {
      return refused(kind, folder, *why);
    }
  }
  // The web process's sandbox binds this folder where it is there or can be made; a file in its
  // way kills that process as one in the data folder's own way would.
  const std::string media_keys = user_data_folder(application) + "/mediakeys/v1";
  if (std::optional<std::string> why = not_a_folder_in_the_way(media_keys)) {
    return refused("data", media_keys, *why);
  }
  return std::nullopt;
}

std::string unkept_storage_script(std::string_view reason) {
  const std::string message = nlohmann::json(std::string(reason))
                                  .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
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
