#pragma once

#include <gtk/gtk.h>

#include "core/app_config.h"

namespace lumivex::gtk {

// The page's own background (its body's colour): the window and the view show it from the start,
// so nothing light flashes during the second or more before the page's first frame.
inline constexpr GdkRGBA kPageBackground{8 / 255.0, 8 / 255.0, 15 / 255.0, 1.0};

// The smallest inner size the window takes, the least the page's panels need to keep every
// control in reach. Across: the library's, viewer's and editor's minimum widths (180, 240 and
// 280px) and the two splitters (8 and 12px). Down: the header (36px), the layer list's 220px and
// the 80px the layer splitter keeps below it (itself and the parameter panel). A window manager
// enforces it from the hints GTK derives; GTK itself when the program resizes its window.
inline constexpr int kMinimumContentWidth = 180 + 8 + 240 + 12 + 280;
inline constexpr int kMinimumContentHeight = 36 + 220 + 80;

// The native window of a window record, not yet shown. GTK owns it as a top-level window; it is
// destroyed when the user closes it.
GtkWindow* create_app_window(const WindowConfig& config, const WindowIcon& icon);

}  // namespace lumivex::gtk
