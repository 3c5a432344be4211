#pragma once

// A workaround for GTK 3: it drops a window manager's close request (WM_DELETE_WINDOW) for a
// window while a grab is held in it by another window, as WebKit holds one on the option list of
// a <select> it has opened, so the close button does nothing until the list is closed. It can go
// when the shell moves to a toolkit that hands a close request to its window whatever is grabbed.

#include <gtk/gtk.h>

namespace lumivex::gtk {

// Takes every close request for `window` as the window's own default does (it is destroyed),
// grab or none, while the object lives. Other events go to GTK as before.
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
