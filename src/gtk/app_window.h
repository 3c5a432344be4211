#pragma once

#include <gtk/gtk.h>

#include "core/app_config.h"

namespace lumivex::gtk {

// The native window of a window record, not yet shown. GTK owns it as a top-level window; it is
// destroyed when the user closes it.
GtkWindow* create_app_window(const WindowConfig& config, const WindowIcon& icon);

}  // namespace lumivex::gtk
