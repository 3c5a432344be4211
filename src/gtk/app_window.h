#pragma once

#include <gtk/gtk.h>

#include "core/app_config.h"

namespace lumivex::gtk {

// The page's own background (its body's colour): the window and the view show it from the start,
// so nothing light flashes during the second or more before the page's first frame.
inline constexpr GdkRGBA kPageBackground{8 / 255.0, 8 / 255.0, 15 / 255.0, 1.0};

// The native window of a window record, not yet shown. GTK owns it as a top-level window; it is
// destroyed when the user closes it.
GtkWindow* create_app_window(const WindowConfig& config, const WindowIcon& icon);

}  // namespace lumivex::gtk
