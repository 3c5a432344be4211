#include "gtk/sandbox_binds.h"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

namespace lumivex::gtk {

namespace {

// bubblewrap reaches every source under its old root and every target under its new one.
constexpr std::string_view kBwrapPrefix = "/oldroot";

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
  return std::strerror(err);
}

std::optional<std::string> x_authority_file() {
  const char* file = g_getenv("XAUTHORITY");
  if (file == nullptr || *file == '\0') return std::nullopt;
  return std::string(file);
}

}  // namespace lumivex::gtk
