#include "core/user_folders.h"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace lumivex {
namespace {

// The nearest name on the way to `path`, itself included, that is there but is not a folder.
std::optional<std::string> not_a_folder_on_the_way(const std::filesystem::path& path) {
  for (std::filesystem::path at = path; !at.empty(); at = at.parent_path()) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) return std::nullopt;
      return at.string();
    }
    if (at == at.parent_path()) break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> make_user_folder(const std::string& path) {
  // Else the folders that fit would be made on the way to one that never can be.
  if (path.size() >= PATH_MAX) return std::strerror(ENAMETOOLONG);
  if (g_mkdir_with_parents(path.c_str(), S_IRWXU) == 0) return std::nullopt;
  const int err = errno;
  if (err == ENOTDIR) {
    if (std::optional<std::string> in_the_way = not_a_folder_in_the_way(path)) return in_the_way;
  }
  return std::strerror(err);
}

std::optional<std::string> not_a_folder_in_the_way(const std::string& path) {
  if (std::optional<std::string> in_the_way = not_a_folder_on_the_way(path)) {
    return *in_the_way + " is not a folder (" + std::strerror(ENOTDIR) + ")";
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
