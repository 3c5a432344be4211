#pragma once

#include <sys/stat.h>

#include <string>

#include "core/result.h"

namespace lumivex {

// The kernel's rule for links in sticky, world-writable folders (fs.protected_symlinks): a link
// there is followed only when it belongs to whoever follows it or to the folder's owner. `folder`
// and `link` are as lstat gives them.
bool may_follow_link(const struct stat& folder, const struct stat& link);

// The file a path names once the symbolic links at its end are followed; for a dangling link, the
// name it ends at. Every link met on the way, in the folders of the path and at its end, is held
// to `may_follow_link`, whatever the machine's own setting: these links are followed here, where
// the kernel's guard never looks. The error is the system's message, or names the link refused.
Result<std::string> follow_links(const std::string& path);

}  // namespace lumivex
