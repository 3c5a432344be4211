/*
 * Builds the native top-level window for one window config: title, inner default size rounded to
 * whole pixels, the behaviour flags, then the icon and a page-coloured background. The window is
 * returned unshown, so the caller maps it after any further setup.
 */
#include "gtk/app_window.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>
#include <string>

#include "gtk/glib_ptr.h"

namespace lumivex::gtk {

namespace {

void set_icon(GtkWindow* window, const WindowIcon& icon) {
  const auto expected = static_cast<std::size_t>(icon.width) * icon.height * 4;
  // The icon is applied only when each pixel has exactly four bytes; a 32 by 32 icon needs 4096
  // bytes. Any other shape leaves the window's default icon.
  if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != expected) return;
  GBytesPtr pixels(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
  // Rows are packed with no padding (stride width times 4) and carry alpha at 8 bits per sample,
  // matching the size checked above.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         icon.width, icon.height, icon.width * 4));
  gtk_window_set_icon(window, pixbuf.get());
}

void set_background(GtkWindow* window) {
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  GCharPtr colour(gdk_rgba_to_string(&kPageBackground));
  // For the opaque page colour this gives "window { background-color: rgb(8,8,15); }".
  const std::string rule = std::string("window { background-color: ") + colour.get() + "; }";
  gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr);
  // Application priority puts this rule above the theme's own window background.
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

GtkWindow* create_app_window(const WindowConfig& config, const WindowIcon& icon) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, config.title.c_str());
  // The default size is the inner size: the content area, without the frame.
  gtk_window_set_default_size(window, static_cast<gint>(std::lround(config.width)),
                              static_cast<gint>(std::lround(config.height)));
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_keep_above(window, config.alwaysOnTop);
  gtk_window_set_keep_below(window, config.alwaysOnBottom);
  gtk_window_set_skip_taskbar_hint(window, config.skipTaskbar);
  gtk_window_set_accept_focus(window, config.focusable);
  gtk_window_set_position(window, config.center ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  // GTK allows both calls before the window is shown; they take effect when it is mapped.
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
  set_icon(window, icon);
  set_background(window);
  return window;
}

}  // namespace lumivex::gtk
