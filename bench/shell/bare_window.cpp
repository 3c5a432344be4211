// Baseline of the start-up benchmark: a bare WebKitGTK window that loads a page from the same
// custom scheme, opens a WebGL context on a window-sized canvas (as the editor's viewer does, with
// antialiasing and a stencil buffer) and prints the wall-clock time (ms) of its first animation
// frame. Creating the context is most of WebKitGTK's start cost, so a fair floor includes it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view kEmptyPage =
    "<!doctype html><html><head><meta charset=\"utf-8\">"
    "<style>body{margin:0;overflow:hidden}canvas{display:block}</style></head><body><script>"
    "const c = document.createElement('canvas');"
    "c.width = innerWidth * devicePixelRatio; c.height = innerHeight * devicePixelRatio;"
    "document.body.appendChild(c);"
    "const gl = c.getContext('webgl2', { antialias: true, stencil: true });"
    "gl.clearColor(0.03, 0.03, 0.06, 1); gl.clear(gl.COLOR_BUFFER_BIT);"
    "</script></body></html>";

void on_request(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream =
      g_memory_input_stream_new_from_data(kEmptyPage.data(), kEmptyPage.size(), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(kEmptyPage.size()),
                                   "text/html");
  g_object_unref(stream);
}

void on_frame(GObject* view, GAsyncResult* result, gpointer) {
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (value != nullptr) {
    std::printf("{\"result\":%.0f}\n", jsc_value_to_double(value));
    g_object_unref(value);
  }
  std::fflush(stdout);
  gtk_main_quit();
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  constexpr const char* kFrame =
      "await new Promise((done) => requestAnimationFrame(done)); return Date.now();";
  webkit_web_view_call_async_javascript_function(view, kFrame, -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_frame, nullptr);
}

}  // namespace

int main() {
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "lumivex", on_request, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "lumivex://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  gtk_widget_destroy(window);
  g_object_unref(context);
  return 0;
}
