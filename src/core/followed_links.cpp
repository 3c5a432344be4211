#include "core/followed_links.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

#include "core/file_names.h"
#include "core/file_ops.h"

namespace lumivex {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

Error refused_link(const std::string& link) {
  return Error{page_text_of_path(link) +
               " is a symbolic link of another user in a sticky, world-writable folder: " +
               os_message(EACCES)};
}

Result<std::string> read_link(int dir, const char* name) {
  std::string target(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(dir, name, target.data(), target.size());
  if (n < 0) return Error{os_message(errno)};
  if (static_cast<std::size_t>(n) >= target.size()) return Error{os_message(ENAMETOOLONG)};
  target.resize(static_cast<std::size_t>(n));
  return target;
}

// Puts the names of `path` on `rest`, a stack whose next name is its last.
void push_names(std::vector<std::string>& rest, std::string_view path) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) names.emplace_back(path.substr(at, end - at));
    at = end + 1;
  }
  rest.insert(rest.end(), names.rbegin(), names.rend());
}

std::string joined(const std::string& walked, const std::string& name) {
  if (walked.empty()) return name;
  return walked == "/" ? "/" + name : walked + "/" + name;
}

// Walks `folder` name by name as the kernel does, each link followed from the folder it is in,
// and holds every link met to the rule. Stops without a word where the walk cannot go on (a name
// missing, a folder that may not be searched): the save's own steps then say why.
Status check_folder_links(const std::string& folder) {
  std::vector<std::string> rest;
  push_names(rest, folder);
  std::string walked = folder.starts_with('/') ? "/" : "";
  Fd dir(::open(walked.empty() ? "." : "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  int links = 0;
  while (dir.valid() && !rest.empty()) {
    const std::string name = std::move(rest.back());
    rest.pop_back();
    if (name == ".") continue;
    const std::string here = joined(walked, name);
    struct stat named {};
    if (::fstatat(dir.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) break;
    if (S_ISLNK(named.st_mode)) {
      struct stat parent {};
      if (::fstat(dir.get(), &parent) != 0) return Error{os_message(errno)};
      if (!may_follow_link(parent, named)) return refused_link(here);
      if (++links > kMaxLinks) return Error{os_message(ELOOP)};
      Result<std::string> target = read_link(dir.get(), name.c_str());
      if (!target) return Error{target.error()};
      if (target.value().starts_with('/')) {
        dir = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        walked = "/";
      }
      push_names(rest, target.value());
      continue;
    }
    if (!S_ISDIR(named.st_mode)) break;
    dir = Fd(::openat(dir.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    walked = here;
  }
  return ok_status();
}

}  // namespace

bool may_follow_link(const struct stat& folder, const struct stat& link) {
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((folder.st_mode & kShared) != kShared) return true;
  return link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

Result<std::string> follow_links(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    const std::string folder = folder_of(at);
    if (Status walked = check_folder_links(folder); !walked) return Error{walked.error()};
    struct stat named {};
    if (::lstat(at.c_str(), &named) != 0 || !S_ISLNK(named.st_mode)) return at;
    if (hop == kMaxLinks) break;
    // Judged by the same look that found the link: in such a folder only the link's owner (or
    // the folder's) can put another in its place.
    struct stat parent {};
    if (::stat(folder.c_str(), &parent) != 0) return Error{os_message(errno)};
    if (!may_follow_link(parent, named)) return refused_link(at);
    Result<std::string> link = read_link(AT_FDCWD, at.c_str());
    if (!link) return link;
    at = link.value().starts_with('/') ? link.value() : folder + "/" + link.value();
  }
  return Error{os_message(ELOOP)};
}

}  // namespace lumivex
