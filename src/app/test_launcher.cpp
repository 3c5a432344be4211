// Test-only launcher of the real program: the shipped run function with scripted dialogs, an
// optional page script whose answer is written to the standard output, and an optional failing
// context builder.
//
//   lumivex-nivo-test-launcher [--dialogs FILE] [--script FILE] [--close] [--fail-context]
//                              [--first-picture FILE] [--after-reload FILE]
//
// The script is the body of an async function run in the page once it has loaded; its result is
// written as {"result": value} (or {"scriptError": text}), followed by {"window": {title, width,
// height, resizable, icon}} of the native window. The context builder first writes
// {"startupThread": {stack, name, main}} of the thread it runs on. --close then closes the window
// as a user would. After a script, {"memory": {startKiB, peakKiB, endKiB}} tells the program's
// resident memory when the script started, its peak while the script ran, and after it. The
// script can take pictures of the window and press its pointer (see window_driver.h);
// --first-picture saves the window's first frame. --after-reload runs a second script each time
// the page has loaded again (after its web process died), written as {"reloadResult": value};
// --close then waits for it instead of the first script.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "app/process_status.h"
#include "app/run_app.h"
#include "app/scripted_dialogs.h"
#include "app/window_driver.h"
#include "gtk/glib_ptr.h"

namespace {

using lumivex::GCharPtr;
using lumivex::GErrorPtr;
using lumivex::status_kib;
using lumivex::gtk::GObjectPtr;

struct LauncherOptions {
  std::string dialogs;
  std::string script;
  std::string first_picture;
  std::string after_reload;
  bool close = false;
  bool fail_context = false;
};

struct ScriptRun {
  GtkWindow* window = nullptr;
  bool close = false;
  long start_kib = -1;
  const char* key = "result";
  const std::string* source = nullptr;
  WebKitWebView* view = nullptr;
};

// The peak then counts from now on: what the script costs, not what start-up did.
long reset_peak_kib() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return status_kib("VmRSS");
}

void print_line(const nlohmann::json& line) {
  std::printf("%s\n", line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  std::fflush(stdout);
}

void report_window(GtkWindow* window) {
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
  GdkPixbuf* icon = gtk_window_get_icon(window);
  nlohmann::json icon_size = nullptr;
  if (icon != nullptr) icon_size = {gdk_pixbuf_get_width(icon), gdk_pixbuf_get_height(icon)};
  print_line({{"window",
               {{"title", gtk_window_get_title(window)},
                {"width", gtk_widget_get_allocated_width(content)},
                {"height", gtk_widget_get_allocated_height(content)},
                {"resizable", gtk_window_get_resizable(window) == TRUE},
                {"icon", icon_size}}}});
}

void report_startup_thread() {
  pthread_attr_t attributes;
  std::size_t stack = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  }
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  print_line(
      {{"startupThread", {{"stack", stack}, {"name", name}, {"main", getpid() == gettid()}}}});
}

void on_script_done(GObject* view, GAsyncResult* result, gpointer data) {
  auto* run = static_cast<ScriptRun*>(data);
  GError* raw_error = nullptr;
  GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
      WEBKIT_WEB_VIEW(view), result, &raw_error));
  GErrorPtr error(raw_error);
  if (error) {
    print_line({{"scriptError", error->message}});
  } else {
    GCharPtr json(jsc_value_is_undefined(value.get()) ? nullptr
                                                      : jsc_value_to_json(value.get(), 0));
    nlohmann::json parsed =
        json ? nlohmann::json::parse(json.get(), nullptr, false) : nlohmann::json();
    print_line({{run->key, parsed}});
  }
  print_line({{"memory",
               {{"startKiB", run->start_kib},
                {"peakKiB", status_kib("VmHWM")},
                {"endKiB", status_kib("VmRSS")}}}});
  report_window(run->window);
  if (run->close) gtk_window_close(run->window);
}

// Every load after the first is the page loaded again: its web process was replaced.
void on_load_again(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* run = static_cast<ScriptRun*>(data);
  run->start_kib = reset_peak_kib();
  webkit_web_view_call_async_javascript_function(view, run->source->c_str(), -1, nullptr, nullptr,
                                                 "lumivex-test-reload-script", nullptr,
                                                 on_script_done, run);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool parse_options(int argc, char** argv, LauncherOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--close") {
      options.close = true;
    } else if (arg == "--fail-context") {
      options.fail_context = true;
    } else if ((arg == "--dialogs" || arg == "--script") && i + 1 < argc) {
      (arg == "--dialogs" ? options.dialogs : options.script) = argv[++i];
    } else if (arg == "--first-picture" && i + 1 < argc) {
      options.first_picture = argv[++i];
    } else if (arg == "--after-reload" && i + 1 < argc) {
      options.after_reload = argv[++i];
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  LauncherOptions options;
  if (!parse_options(argc, argv, options)) return 2;

  lumivex::AppParts parts = lumivex::shipped_parts();
  // Lives until the process ends: held dialogs must never be answered.
  lumivex::DialogScript dialogs;
  if (!options.dialogs.empty()) {
    if (!lumivex::load_dialog_script(options.dialogs, dialogs)) {
      std::fprintf(stderr, "cannot read %s\n", options.dialogs.c_str());
      return 2;
    }
    parts.dialogs = lumivex::scripted_dialog_backend(&dialogs);
  }
  // Reports the thread the context is built on, then builds it (or fails as asked).
  parts.build_context =
      [fail = options.fail_context, build = std::move(parts.build_context)](
          lumivex::PageAssetTable assets) -> lumivex::Result<lumivex::AppContext> {
    report_startup_thread();
    if (fail) return lumivex::Error{"scripted failure"};
    return build(std::move(assets));
  };
  const std::string script = options.script.empty() ? "" : read_file(options.script);
  const bool reloads = !options.after_reload.empty();
  const std::string reload_script = reloads ? read_file(options.after_reload) : "";
  ScriptRun run{nullptr, options.close && !reloads};
  ScriptRun reload_run{nullptr, options.close, -1, "reloadResult", &reload_script};
  parts.page_loaded = [&script, &run, &reload_run, reloads](WebKitWebView* view,
                                                            GtkWindow* window) {
    run.window = window;
    reload_run.window = window;
    lumivex::install_window_driver(view, window);
    // Connected once this first load's signal is over, so that only later loads count.
    if (reloads) {
      reload_run.view = view;
      g_idle_add_once(
          [](gpointer data) {
            auto* later = static_cast<ScriptRun*>(data);
            g_signal_connect(later->view, "load-changed", G_CALLBACK(on_load_again), later);
          },
          &reload_run);
    }
    if (script.empty()) {
      report_window(window);
      if (run.close) gtk_window_close(window);
      return;
    }
    run.start_kib = reset_peak_kib();
    webkit_web_view_call_async_javascript_function(view, script.c_str(), -1, nullptr, nullptr,
                                                   "lumivex-test-script", nullptr, on_script_done,
                                                   &run);
  };
  if (!options.first_picture.empty()) lumivex::save_first_picture(options.first_picture);
  lumivex::run_app_with(std::move(parts));
}
