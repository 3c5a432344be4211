#pragma once

// A workaround for GTK 3: it drops a window manager's close request (WM_DELETE_WINDOW) for a
// window while another window holds a grab, as WebKit holds one on the option list of a <select>
// it has opened (one the page may open late, while it is busy), so the close button does nothing
// until the list is closed. It can go when the shell moves to a toolkit that hands a close
// request to its window whatever is grabbed.

#include <gtk/gtk.h>

namespace lumivex::gtk {

// While the object lives, a close request for `window` made while a popup holds a grab is taken
// as GTK takes one with no grab (the window is destroyed). Every other event goes to GTK as
// before, so a close request made while a modal dialog is up is dropped, as GTK drops it.
class CloseRequests {
 public:
  explicit CloseRequests(GtkWindow* window);
  CloseRequests(const CloseRequests&) = delete;
  CloseRequests& operator=(const CloseRequests&) = delete;
  ~CloseRequests();

 private:
  GtkWindow* window_;
};

}  // namespace lumivex::gtk
