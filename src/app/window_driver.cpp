#include "app/window_driver.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "gtk/glib_ptr.h"

namespace lumivex {

namespace {

using gtk::GObjectPtr;

void print_line(const nlohmann::json& line) {
  std::printf("%s\n", line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  std::fflush(stdout);
}

// The window's pixels as the X server holds them, frame and all GTK drew included.
GObjectPtr<GdkPixbuf> grab(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (surface == nullptr) return nullptr;
  gdk_display_sync(gdk_window_get_display(surface));
  int left = 0;
  int top = 0;
  gdk_window_get_origin(surface, &left, &top);
  // Read from the screen, so that what the view draws in windows of its own is there too.
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_get_from_window(
      gdk_screen_get_root_window(gdk_window_get_screen(surface)), left, top,
      gdk_window_get_width(surface), gdk_window_get_height(surface)));
}

// The three most common colours as {colour: "#rrggbb", share}.
nlohmann::json common_colours(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::map<std::string, long> counts;
  char name[8];
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const guchar* p = pixels + static_cast<std::ptrdiff_t>(y) * stride + x * channels;
      std::snprintf(name, sizeof name, "#%02x%02x%02x", p[0], p[1], p[2]);
      ++counts[name];
    }
  }
  std::vector<std::pair<std::string, long>> sorted(counts.begin(), counts.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.second > b.second; });
  nlohmann::json list = nlohmann::json::array();
  const double total = static_cast<double>(width) * height;
  for (std::size_t i = 0; i < sorted.size() && i < 3; ++i) {
    list.push_back({{"colour", sorted[i].first}, {"share", sorted[i].second / total}});
  }
  return list;
}

std::string save_png(GdkPixbuf* pixbuf, const std::string& path) {
  GError* raw = nullptr;
  if (gdk_pixbuf_save(pixbuf, path.c_str(), "png", &raw, nullptr)) return {};
  GErrorPtr error(raw);
  return error ? error->message : "cannot save the picture";
}

// One reply to a driver request, answered once. The outcome travels as the reply's error text
// ("done", or what failed), as the shell's own replies do: nothing of WebKit's script context is
// kept for an answer that comes after the handler (a picture).
struct Request {
  GtkWindow* window;
  WebKitScriptMessageReply* reply;
  std::string path;
  gulong handler = 0;
  GdkFrameClock* clock = nullptr;
};

void answer(Request* request, const std::string& error) {
  webkit_script_message_reply_return_error_message(request->reply,
                                                   error.empty() ? "done" : error.c_str());
  webkit_script_message_reply_unref(request->reply);
  delete request;
}

void take_picture(Request* request) {
  GObjectPtr<GdkPixbuf> pixbuf = grab(request->window);
  answer(request, pixbuf ? save_png(pixbuf.get(), request->path) : "the window is not shown");
}

// Pictures are taken after GTK has drawn the view's latest frame into the window.
void on_after_paint(GdkFrameClock* clock, gpointer data) {
  auto* request = static_cast<Request*>(data);
  g_signal_handler_disconnect(clock, request->handler);
  g_idle_add_once([](gpointer pending) { take_picture(static_cast<Request*>(pending)); }, request);
}

// Moves the real pointer (XTEST) to a point of the screen, pressing the first button there when
// `press`.
std::string point_on_screen(int x, int y, bool press) {
  const std::string sx = std::to_string(x);
  const std::string sy = std::to_string(y);
  std::vector<const gchar*> argv{"xdotool", "mousemove", sx.c_str(), sy.c_str()};
  if (press) argv.insert(argv.end(), {"click", "1"});
  argv.push_back(nullptr);
  gint status = 0;
  GError* raw = nullptr;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr, G_SPAWN_SEARCH_PATH,
                    nullptr, nullptr, nullptr, nullptr, &status, &raw)) {
    GErrorPtr error(raw);
    return error ? error->message : "cannot run xdotool";
  }
  return g_spawn_check_wait_status(status, nullptr) ? "" : "xdotool failed";
}

// Moves the real pointer to each point of the page in turn, pressing there when `press`.
std::string point_at(GtkWindow* window, const nlohmann::json& points, bool press) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (surface == nullptr) return "the window is not shown";
  int left = 0;
  int top = 0;
  gdk_window_get_origin(surface, &left, &top);
  for (const nlohmann::json& point : points) {
    std::string error =
        point_on_screen(left + point.at(0).get<int>(), top + point.at(1).get<int>(), press);
    if (!error.empty()) return error;
  }
  return {};
}

GtkTreeView* find_tree_view(GtkWidget* widget) {
  if (GTK_IS_TREE_VIEW(widget)) return GTK_TREE_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkTreeView* found = nullptr;
  for (GList* item = children; item != nullptr && found == nullptr; item = item->next) {
    found = find_tree_view(GTK_WIDGET(item->data));
  }
  g_list_free(children);
  return found;
}

// The list WebKitGTK shows for an open <select>: a popup window of its own holding a tree view
// of the options, drawn once it has its size.
GtkTreeView* open_option_list(GtkWindow* window) {
  GList* windows = gtk_window_list_toplevels();
  GtkTreeView* found = nullptr;
  for (GList* item = windows; item != nullptr && found == nullptr; item = item->next) {
    GtkWidget* popup = GTK_WIDGET(item->data);
    if (popup == GTK_WIDGET(window) || !gtk_widget_get_mapped(popup) ||
        gtk_window_get_window_type(GTK_WINDOW(popup)) != GTK_WINDOW_POPUP) {
      continue;
    }
    GtkTreeView* view = find_tree_view(popup);
    if (view != nullptr && gtk_widget_get_mapped(GTK_WIDGET(view)) &&
        gtk_widget_get_allocated_height(GTK_WIDGET(view)) > 0) {
      found = view;
    }
  }
  g_list_free(windows);
  return found;
}

// Presses the middle of option `index` of the open list.
std::string press_option(GtkTreeView* view, int index) {
  GtkTreeModel* model = gtk_tree_view_get_model(view);
  if (index < 0 || model == nullptr || index >= gtk_tree_model_iter_n_children(model, nullptr)) {
    return "the open list has no option " + std::to_string(index);
  }
  GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
  GdkRectangle cell{};
  gtk_tree_view_get_background_area(view, path, gtk_tree_view_get_column(view, 0), &cell);
  gtk_tree_path_free(path);
  int x = 0;
  int y = 0;
  gtk_tree_view_convert_bin_window_to_widget_coords(view, cell.x + cell.width / 2,
                                                    cell.y + cell.height / 2, &x, &y);
  if (y < 0 || y >= gtk_widget_get_allocated_height(GTK_WIDGET(view))) {
    return "option " + std::to_string(index) + " is not in view";
  }
  GtkWidget* popup = gtk_widget_get_toplevel(GTK_WIDGET(view));
  int in_popup_x = 0;
  int in_popup_y = 0;
  if (!gtk_widget_translate_coordinates(GTK_WIDGET(view), popup, x, y, &in_popup_x, &in_popup_y)) {
    return "the open list is not placed";
  }
  int left = 0;
  int top = 0;
  gdk_window_get_origin(gtk_widget_get_window(popup), &left, &top);
  return point_on_screen(left + in_popup_x, top + in_popup_y, true);
}

// A pick waits for the list to open: the press that opens it reaches the page first.
struct Pick {
  Request* request;
  int index;
  int tries = 0;
};

constexpr int kPickTries = 500;
constexpr guint kPickInterval = 10;

gboolean try_pick(gpointer data) {
  auto* pick = static_cast<Pick*>(data);
  GtkTreeView* view = open_option_list(pick->request->window);
  if (view == nullptr && ++pick->tries < kPickTries) return G_SOURCE_CONTINUE;
  answer(pick->request,
         view == nullptr ? "no option list opened" : press_option(view, pick->index));
  delete pick;
  return G_SOURCE_REMOVE;
}

gboolean on_request(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* request =
      new Request{static_cast<GtkWindow*>(data), webkit_script_message_reply_ref(reply), {}};
  try {
    GCharPtr json(jsc_value_to_json(value, 0));
    const nlohmann::json message = nlohmann::json::parse(json ? json.get() : "null");
    if (message.contains("click") || message.contains("move")) {
      const bool press = message.contains("click");
      answer(request, point_at(request->window, message.at(press ? "click" : "move"), press));
    } else if (message.contains("resize")) {
      // Asks as a program does; GTK keeps the window to the sizes it accepts.
      const nlohmann::json& size = message.at("resize");
      gtk_window_resize(request->window, size.at(0).get<int>(), size.at(1).get<int>());
      answer(request, {});
    } else if (message.contains("pick")) {
      g_timeout_add(kPickInterval, try_pick, new Pick{request, message.at("pick").get<int>()});
    } else if (message.contains("picture")) {
      request->path = message.at("picture").get<std::string>();
      request->clock = gtk_widget_get_frame_clock(GTK_WIDGET(request->window));
      request->handler =
          g_signal_connect(request->clock, "after-paint", G_CALLBACK(on_after_paint), request);
      gtk_widget_queue_draw(GTK_WIDGET(request->window));
    } else {
      answer(request, "unknown request");
    }
  } catch (const std::exception& error) {
    answer(request, error.what());
  }
  return TRUE;
}

struct FirstPicture {
  std::string path;
  GtkWindow* window = nullptr;
  gulong handler = 0;
};

void on_first_paint(GdkFrameClock* clock, gpointer data) {
  auto* first = static_cast<FirstPicture*>(data);
  g_signal_handler_disconnect(clock, first->handler);
  GObjectPtr<GdkPixbuf> pixbuf = grab(first->window);
  if (pixbuf) {
    print_line({{"firstPicture",
                 {{"path", first->path},
                  {"error", save_png(pixbuf.get(), first->path)},
                  {"colours", common_colours(pixbuf.get())}}}});
  }
  delete first;
}

// Looks for the program's window until it is mapped.
gboolean watch_for_window(gpointer data) {
  auto* first = static_cast<FirstPicture*>(data);
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (gtk_widget_get_mapped(widget) && gtk_widget_get_frame_clock(widget) != nullptr) {
      first->window = GTK_WINDOW(widget);
      break;
    }
  }
  g_list_free(windows);
  if (first->window == nullptr) return G_SOURCE_CONTINUE;
  first->handler = g_signal_connect(gtk_widget_get_frame_clock(GTK_WIDGET(first->window)),
                                    "after-paint", G_CALLBACK(on_first_paint), first);
  return G_SOURCE_REMOVE;
}

}  // namespace

void install_window_driver(WebKitWebView* view, GtkWindow* window) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "e2eWindow",
                                                                         nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::e2eWindow", G_CALLBACK(on_request),
                   window);
  // Answers at once without reading the message: what WebKit alone spends on one.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "e2eDiscard",
                                                                         nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::e2eDiscard",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*,
                                  WebKitScriptMessageReply* reply, gpointer) -> gboolean {
                     webkit_script_message_reply_return_error_message(reply, "discarded");
                     return TRUE;
                   }),
                   nullptr);
}

void save_first_picture(std::string path) {
  g_timeout_add(2, watch_for_window, new FirstPicture{std::move(path)});
}

}  // namespace lumivex
