#include "core/user_folders.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace lumivex {
namespace {

// The nearest name on the way to `path`, itself included, that is there but is not a folder, and
// why it is none.
std::optional<std::string> not_a_folder_on_the_way(const std::filesystem::path& path) {
  for (std::filesystem::path at = path; !at.empty(); at = at.parent_path()) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) return std::nullopt;
      return at.string() + " is not a folder (" + std::strerror(ENOTDIR) + ")";
    }
    const int err = errno;
    // mkdir cannot make a folder where a link stands, whatever it leads to.
    struct stat link {};
    if (::lstat(at.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      if (err == ENOENT) return at.string() + " is a link to a folder that does not exist";
      return at.string() + " is a link that leads to no folder (" + std::strerror(err) + ")";
    }
    if (at == at.parent_path()) break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FolderNotMade> make_user_folder(const std::string& path) {
  // Else the folders that fit would be made on the way to one that never can be.
  if (path.size() >= PATH_MAX) return FolderNotMade{std::strerror(ENAMETOOLONG), true};
  if (std::optional<std::string> in_the_way = not_a_folder_in_the_way(path)) {
    return FolderNotMade{*in_the_way, true};
  }
  if (g_mkdir_with_parents(path.c_str(), S_IRWXU) == 0) return std::nullopt;
  const int err = errno;
  // Something put in the way since it was looked for.
  if (std::optional<std::string> in_the_way = not_a_folder_in_the_way(path)) {
    return FolderNotMade{*in_the_way, true};
  }
  return FolderNotMade{std::strerror(err), err == ENAMETOOLONG || err == ENOTDIR || err == ELOOP};
}

std::optional<std::string> not_a_folder_in_the_way(const std::string& path) {
  return not_a_folder_on_the_way(path);
}

std::optional<std::string> not_the_users_own(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  if (info.st_uid != ::geteuid()) {
    return path + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(info.st_mode & 0777));
    return path + " may be written by other users (mode " + mode + ")";
  }
  return std::nullopt;
}

std::string user_data_folder(const std::string& application) {
  return (std::filesystem::path(g_get_user_data_dir()) / application).string();
}

std::string user_cache_folder(const std::string& application) {
  return (std::filesystem::path(g_get_user_cache_dir()) / application).string();
}

}  // namespace lumivex
