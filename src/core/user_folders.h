#pragma once

#include <optional>
#include <string>

namespace lumivex {

// Why a user folder is not there to use. `never` where no folder can ever be at that name (a
// name in its way that is not a folder, a path past the system's limit): the web view's sandbox
// cannot start there either. Otherwise (no permission, a read-only or full disk, a link to a
// folder that does not exist) the folder only keeps nothing.
struct FolderNotMade {
  std::string why;
  bool never = false;
};

// Makes `path` a folder where it is none yet, with the missing folders above it (new ones of mode
// 0700, as the storage's own); nothing when it is one now, else why not. A path past the system's
// limit makes nothing at all.
std::optional<FolderNotMade> make_user_folder(const std::string& path);

// Why `path` can never be a folder: the name in its way that is there but is not a folder.
// Nothing where it is one, or where it is missing or a link to a folder that does not exist, and
// could become one.
std::optional<std::string> not_a_folder_in_the_way(const std::string& path);

// The per-user folder the web view keeps its storage in (local storage: settings, autosave,
// library), under the user data folder; the records of in-place saves live there too.
std::string user_data_folder(const std::string& application);
// The per-user folder of its caches, under the user cache folder.
std::string user_cache_folder(const std::string& application);

// Why a folder that is there is not this user's own to keep data in: another user than root owns
// it, or others may write into it, or into the folder it is kept in, or own the link that names it
// (and so move or swap what is kept there). Nothing where it is the user's own, or is not there.
std::optional<std::string> not_the_users_own(const std::string& path);

}  // namespace lumivex
