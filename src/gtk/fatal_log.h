#pragma once

// The end of a fatal GLib error (g_error, and WebKit's own fatal start-up errors) as a failure to
// run: where bubblewrap cannot set up the web process's sandbox (a path of the user's environment
// it cannot bind, for one), WebKit ends the program's own process with "readPIDFromPeer", which
// would otherwise end it by SIGTRAP with no status of its own.

#include <string>

namespace lumivex::gtk {

// From now on, for the rest of the process, a fatal log message writes `prefix` and the message
// as one line on the standard error output and ends the process at once with `status`; every
// other message is written as GLib writes it. Call once, before the web view starts.
void end_fatal_logs_with(std::string prefix, int status);

}  // namespace lumivex::gtk
