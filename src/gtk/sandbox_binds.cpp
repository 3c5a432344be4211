#include "gtk/sandbox_binds.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace lumivex::gtk {

namespace {

// bubblewrap reaches every source under its old root and every target under its new one.
constexpr std::string_view kBwrapPrefix = "/oldroot";

// Whether the folder on the way to `path` that the user cannot enter is one bubblewrap enters all
// the same: in its user namespace it has the rights of any owner mapped there, and it maps only
// the user's own uid and gid. What lies beyond is not to be seen from here; bubblewrap's own
// failure there is caught as a fatal error (see fatal_log.h).
bool sandbox_enters_where_the_user_cannot(const std::string& path) {
  for (std::filesystem::path at = std::filesystem::path(path).parent_path(); !at.empty();
       at = at.parent_path()) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) {
      return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && info.st_gid == ::getegid();
    }
    if (at == at.parent_path()) break;
  }
  return false;
}

}  // namespace

std::optional<std::string> unbindable(const std::string& path) {
  if (path.size() + kBwrapPrefix.size() >= PATH_MAX) {
    return std::string(std::strerror(ENAMETOOLONG)) + " for the sandbox, which puts " +
           std::string(kBwrapPrefix) + " in front of it";
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return std::nullopt;
  const int err = errno;
  if (err == ENOENT) return std::nullopt;
  if (err == EACCES && sandbox_enters_where_the_user_cannot(path)) return std::nullopt;
  return std::strerror(err);
}

std::optional<std::string> x_authority_file() {
  const char* file = g_getenv("XAUTHORITY");
  if (file == nullptr || *file == '\0') return std::nullopt;
  return std::string(file);
}

}  // namespace lumivex::gtk
