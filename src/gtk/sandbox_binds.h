#pragma once

// What WebKitGTK's web process sandbox (bubblewrap) binds from the user's environment, checked
// before the web view starts: where bubblewrap cannot bind a path, the program's own process ends
// in WebKit's fatal error with no word of why (see fatal_log.h for the causes not checked here).

#include <optional>
#include <string>

namespace lumivex::gtk {

// A path the sandbox binds, and why it cannot: past the system's limit once bubblewrap has put
// its own folder in front of it, or there but not to be looked at (a folder on its way the user
// cannot enter, of another user's: the sandbox enters the user's own). A missing path is bound by
// no one and is no fault.
std::optional<std::string> unbindable(const std::string& path);

// The X authority file the environment names (XAUTHORITY), which the sandbox binds for the web
// process's connection to the display; none where it names none.
std::optional<std::string> x_authority_file();

}  // namespace lumivex::gtk
