#include "core/user_folders.h"

#include <glib.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace lumivex {
namespace {

// The nearest name on the way to `path`, itself included, that is there but is not a folder, and
// why it is none. `never` where it never can be: a link to a folder that does not exist may
// lead to one later (a disk plugged in again), and the sandbox binds nothing through it now.
std::optional<FolderNotMade> in_the_way(const std::filesystem::path& path) {
  for (std::filesystem::path at = path; !at.empty(); at = at.parent_path()) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) return std::nullopt;
      return FolderNotMade{at.string() + " is not a folder (" + std::strerror(ENOTDIR) + ")", true};
    }
    const int err = errno;
    // mkdir cannot make a folder where a link stands, whatever it leads to.
    struct stat link {};
    if (::lstat(at.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      if (err == ENOENT)
        return FolderNotMade{at.string() + " is a link to a folder that does not exist", false};
      return FolderNotMade{
          at.string() + " is a link that leads to no folder (" + std::strerror(err) + ")", true};
    }
    if (at == at.parent_path()) break;
  }
  return std::nullopt;
}

std::string mode_text(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode & 0777));
  return text;
}

// Whether `group` is the user's own private group: named as the user, with no other member named.
// A primary group all users share (as "users" is on some systems) is not.
bool users_private_group(gid_t group) {
  std::vector<char> buffer(16384);
  passwd user{};
  passwd* found_user = nullptr;
  if (::getpwuid_r(::geteuid(), &user, buffer.data(), buffer.size() / 2, &found_user) != 0 ||
      found_user == nullptr) {
    return false;
  }
  ::group entry{};
  ::group* found_group = nullptr;
  if (::getgrgid_r(group, &entry, buffer.data() + buffer.size() / 2, buffer.size() / 2,
                   &found_group) != 0 ||
      found_group == nullptr || std::strcmp(entry.gr_name, user.pw_name) != 0) {
    return false;
  }
  for (char** member = entry.gr_mem; *member != nullptr; ++member) {
    if (std::strcmp(*member, user.pw_name) != 0) return false;
  }
  return true;
}

// Why others could move a folder kept in `parent` away and put another in its place: they own
// `parent`, or may write in it without the sticky bit that keeps each name to its owner. The
// user's private group writing there is the user's own doing (a umask of 002 gives it that).
std::optional<std::string> others_may_replace_in(const std::filesystem::path& parent) {
  struct stat info {};
  if (::stat(parent.c_str(), &info) != 0) return std::nullopt;
  if (info.st_uid != ::geteuid() && info.st_uid != 0) {
    return "which belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  }
  const bool others_write = (info.st_mode & S_IWOTH) != 0 ||
                            ((info.st_mode & S_IWGRP) != 0 && !users_private_group(info.st_gid));
  if (others_write && (info.st_mode & S_ISVTX) == 0) {
    return "which other users may write (mode " + mode_text(info.st_mode) + ")";
  }
  return std::nullopt;
}

}  // namespace

std::optional<FolderNotMade> make_user_folder(const std::string& path) {
  // Else the folders that fit would be made on the way to one that never can be.
  if (path.size() >= PATH_MAX) return FolderNotMade{std::strerror(ENAMETOOLONG), true};
  if (std::optional<FolderNotMade> blocked = in_the_way(path)) return blocked;
  if (g_mkdir_with_parents(path.c_str(), S_IRWXU) == 0) return std::nullopt;
  const int err = errno;
  // Something put in the way since it was looked for.
  if (std::optional<FolderNotMade> blocked = in_the_way(path)) return blocked;
  return FolderNotMade{std::strerror(err), err == ENAMETOOLONG || err == ENOTDIR || err == ELOOP};
}

std::optional<std::string> not_a_folder_in_the_way(const std::string& path) {
  std::optional<FolderNotMade> blocked = in_the_way(path);
  if (!blocked || !blocked->never) return std::nullopt;
  return blocked->why;
}

std::optional<std::string> not_the_users_own(const std::string& path) {
  // Another user's link may be led elsewhere at any time, to a folder there now or not yet.
  struct stat name {};
  if (::lstat(path.c_str(), &name) != 0) return std::nullopt;
  if (S_ISLNK(name.st_mode) && name.st_uid != ::geteuid() && name.st_uid != 0) {
    return path + " is a link of another user (uid " + std::to_string(name.st_uid) + ")";
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  // Root's, as a kiosk's read-only folder is: root may change any folder anyway.
  if (info.st_uid != ::geteuid() && info.st_uid != 0) {
    return path + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return path + " may be written by other users (mode " + mode_text(info.st_mode) + ")";
  }
  // Where the name is kept, and where the folder it leads to is kept, when it is a link.
  std::error_code name_failed;
  std::error_code folder_failed;
  const std::filesystem::path places[] = {
      std::filesystem::canonical(std::filesystem::path(path).parent_path(), name_failed),
      std::filesystem::canonical(path, folder_failed).parent_path(),
  };
  // Gone since it was looked at: the start's own use of it will say so.
  if (name_failed || folder_failed) return std::nullopt;
  // One place where the name is no link (or leads into its own folder): looked at once.
  const std::size_t distinct = places[0] == places[1] ? 1 : 2;
  for (const std::filesystem::path& parent : std::span(places).first(distinct)) {
    if (std::optional<std::string> why = others_may_replace_in(parent)) {
      return path + " is kept in " + parent.string() + ", " + *why;
    }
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
