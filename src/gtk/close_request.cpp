#include "gtk/close_request.h"

namespace lumivex::gtk {

namespace {

// A grab of a popup (an option list, a menu), which the user may not even see as open. A close
// request made while a modal dialog is up is dropped, as GTK means it to: the dialog is in view,
// and the window closes on a request made once it is answered.
bool popup_grabbed(GtkWindow* window) {
  GtkWidget* grab = gtk_window_group_get_current_grab(gtk_window_get_group(window));
  if (grab == nullptr) return false;
  GtkWidget* top = gtk_widget_get_toplevel(grab);
  return GTK_IS_WINDOW(top) && gtk_window_get_window_type(GTK_WINDOW(top)) == GTK_WINDOW_POPUP;
}

void take_close_requests(GdkEvent* event, gpointer data) {
  auto* window = static_cast<GtkWindow*>(data);
  GtkWidget* widget = GTK_WIDGET(window);
  if (event->type == GDK_DELETE && gtk_widget_get_realized(widget) &&
      event->any.window == gtk_widget_get_window(widget) && popup_grabbed(window)) {
    // What GTK does where nothing is grabbed: a delete-event handler may keep the window open.
    gboolean kept = FALSE;
    g_signal_emit_by_name(widget, "delete-event", event, &kept);
    if (!kept) gtk_widget_destroy(widget);
    return;
  }
  gtk_main_do_event(event);
}

}  // namespace

// Held, so that the events that still come once the window has been destroyed find it.
CloseRequests::CloseRequests(GtkWindow* window) : window_(GTK_WINDOW(g_object_ref(window))) {
  gdk_event_handler_set(take_close_requests, window_, nullptr);
}

CloseRequests::~CloseRequests() {
  gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr,
                        nullptr);
  g_object_unref(window_);
}

}  // namespace lumivex::gtk
