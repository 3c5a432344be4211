#pragma once

#include <optional>
#include <string>

namespace lumivex {

// Makes `path` a folder where it is none yet, with the missing folders above it (new ones of mode
// 0700, as the storage's own); nothing when it is one now, else why not: the name in its way that
// is not a folder, or the system's message. A path past the system's limit makes nothing at all.
std::optional<std::string> make_user_folder(const std::string& path);

// Why `path` can never be a folder: the name in its way that is there but is not a folder.
// Nothing where it is one, or where it is missing and could become one.
std::optional<std::string> not_a_folder_in_the_way(const std::string& path);

// The per-user folder the web view keeps its storage in (local storage: settings, autosave,
// library), under the user data folder; the records of in-place saves live there too.
std::string user_data_folder(const std::string& application);
// The per-user folder of its caches, under the user cache folder.
std::string user_cache_folder(const std::string& application);

}  // namespace lumivex
