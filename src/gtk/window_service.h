#pragma once

#include "gtk/framework.h"

namespace lumivex::gtk {

// The framework's own "window" service: the one command the page uses, set_title.
Service window_service();

// The file-system service "fs" with its defaults. The page never calls it, so it implements no
// command: a granted fs command answers "not found". Its paths would be bounded by the
// file-system global scope of the permission data, which allows none.
Service fs_service();

}  // namespace lumivex::gtk
