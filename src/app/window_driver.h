#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace lumivex {

// Test-only: what a person at the real window does and sees, offered to page scripts as
// `window.webkit.messageHandlers.e2eWindow.postMessage(request)`:
//   {picture: PATH}        saves the window's pixels, as the X server shows them, as PNG
//   {click: [[x, y], ...]} real pointer presses (XTEST, through xdotool) at page coordinates
//   {move: [[x, y], ...]}  the same without pressing: the pointer rests on the last point
//   {pick: N}              a real press (XTEST) on option N of the list an open <select> shows,
//                          once that list has opened (the press that opens it comes first)
//   {resize: [w, h]}       asks for that inner size, as a program does (GTK keeps it to the sizes
//                          the window accepts); the page sees its resize events follow
// Each answer is a rejection whose text is "done", or what failed. Messages posted to
// `e2eDiscard` are answered at once ("discarded") without being read.
void install_window_driver(WebKitWebView* view, GtkWindow* window);

// Saves the window's first drawn frame to `path` once it is shown, before the page paints, and
// writes {"firstPicture": {path, colours}} with the most common colours of its pixels.
void save_first_picture(std::string path);

}  // namespace lumivex
