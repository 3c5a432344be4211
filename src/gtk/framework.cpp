/*
 * Runs the application from start to end: it picks the window to create, starts GTK and the setup
 * hook, checks the user folders and claims the storage, refusing the start with a notice if either
 * fails, then builds the page scripts, the message bridge, the web stack and the window. The
 * bridge, the load watch and the page recovery live on run_application's stack and are passed by
 * address to signal handlers; once gtk_main returns, the handlers holding the watch and the
 * recovery are disconnected before those records go.
 */
#include "gtk/framework.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/storage_lock.h"
#include "core/user_folders.h"
#include "gtk/app_window.h"
#include "gtk/bridge_script.h"
#include "gtk/close_request.h"
#include "gtk/message_bridge.h"
#include "gtk/storage_guard.h"
#include "gtk/web_stack.h"
#include "gtk/window_service.h"

namespace lumivex::gtk {

namespace {

// Calls the page-loaded hook on the first finished load only; reloads after a page process dies
// leave it uncalled.
struct LoadWatch {
  PageLoadedHook hook;
  GtkWindow* window = nullptr;
  bool fired = false;
};

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* watch = static_cast<LoadWatch*>(data);
  if (event != WEBKIT_LOAD_FINISHED || watch->fired) return;
  watch->fired = true;
  try {
    watch->hook(view, watch->window);
  } catch (const std::exception& error) {
    g_warning("the page-loaded hook failed: %s", error.what());
  }
}

// A page process that died (crashed, killed, out of memory) leaves the view empty: the page is
// loaded again, and its start-up takes the autosaved document back. One that keeps dying is
// not loaded again and again. The page that comes back has no library entry open, so the window
// takes back the title it started with.
struct PageRecovery {
  std::string address;
  GtkWindow* window = nullptr;
  std::string start_title;
  // Start of the current one-minute count, in monotonic microseconds.
  gint64 since = 0;
  int deaths = 0;
};

constexpr gint64 kDeathWindow = 60 * G_USEC_PER_SEC;
constexpr int kDeathsPerWindow = 3;

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  // A process ended through the API was ended on purpose and is not recovered.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* recovery = static_cast<PageRecovery*>(data);
  gtk_window_set_title(recovery->window, recovery->start_title.c_str());
  const gint64 now = g_get_monotonic_time();
  // A first death, or one more than a minute after the count began, starts a new count.
  if (recovery->deaths == 0 || now - recovery->since > kDeathWindow) {
    recovery->since = now;
    recovery->deaths = 0;
  }
  const char* how =
      reason == WEBKIT_WEB_PROCESS_CRASHED ? "ended unexpectedly" : "went past its memory limit";
  // Deaths at 0, 10 and 20 seconds each reload; a fourth at 30 seconds makes 4 > 3 and stops. One
  // more than 60 seconds after the count began starts again at 1 and reloads.
  if (++recovery->deaths > kDeathsPerWindow) {
    g_warning("the page's process %s again, %d times within a minute: the page is not loaded again",
              how, recovery->deaths);
    return;
  }
  g_warning("the page's process %s: loading the page again", how);
  webkit_web_view_load_uri(view, recovery->address.c_str());
}

void wait_for_notice(const NoticeHook& notice, const std::string& title, const std::string& text) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  bool closed = false;
  notice(title, text, [&closed, loop] {
    closed = true;
    g_main_loop_quit(loop);
  });
  // A notice that calls `closed` before returning has already quit the loop; running it then would
  // wait with nothing left to end it.
  if (!closed) g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

const WindowConfig* window_to_create(const AppConfiguration& config) {
  for (const WindowConfig& window : config.windowList) {
    // The first window marked for creation; any later ones are not created.
    if (window.create) return &window;
  }
  return nullptr;
}

}  // namespace

AppBuilder default_app_builder() {
  AppBuilder builder;
  builder.services.push_back(window_service());
  // Takes nothing, so the router rejects every bare command as not found.
  builder.command_handler = [](CommandCall&) { return false; };
  builder.setup = [] { return ok_status(); };
  return builder;
}

Result<int> run_application(AppBuilder builder, const AppContext& context) {
  const WindowConfig* config = window_to_create(context.config);
  if (config == nullptr) return Error{"the configuration has no window to create"};
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open a display"};
  if (builder.setup) {
    Status setup = builder.setup();
    if (!setup) return Error{setup.error()};
  }

  // Before the web view, whose sandbox would end the program without a word.
  const UserFoldersCheck folders =
      check_user_folders(config->title, context.config.applicationName);
  // The notice runs its own loop and returns only when the user has closed it; then the start
  // fails with the same text.
  if (folders.refusal) {
    if (builder.notice) wait_for_notice(builder.notice, config->title, *folders.refusal);
    return Error{*folders.refusal};
  }
  if (folders.cache_unmade) g_warning("nothing is cached: %s", folders.cache_unmade->c_str());
  const std::string data_folder = user_data_folder(context.config.applicationName);
  StorageClaimAttempt claim = claim_storage(data_folder);
  if (!std::holds_alternative<StorageClaim>(claim)) {
    const std::string text = storage_refusal_text(config->title, data_folder, claim);
    if (builder.notice) wait_for_notice(builder.notice, config->title, text);
    return Error{text};
  }
  // Held until the event loop has ended.
  const StorageClaim storage = std::get<StorageClaim>(std::move(claim));
  // A folder that could not be made says why better than the folder that is not there.
  const std::optional<std::string> unkept =
      storage.unkept && folders.data_unmade ? folders.data_unmade : storage.unkept;
  if (unkept) g_warning("nothing the page stores is kept: %s", unkept->c_str());
  if (storage.unlocked) g_warning("the storage is not locked: %s", storage.unlocked->c_str());
  if (builder.storage_held) builder.storage_held();

  std::string invoke_token = new_invoke_token();
  // The bridge script comes first, then each service's hook in service order, then the
  // unkept-storage script; the token reaches both the page script and the bridge.
  std::vector<std::string> scripts{bridge_script(config->label, invoke_token)};
  for (const Service& service : builder.services) {
    if (!service.page_hook.empty()) scripts.push_back(service.page_hook);
  }
  if (unkept) scripts.push_back(unkept_storage_script(*unkept));
  // The router points into `context` and into `builder.services`, which stay in place while the
  // loop runs; only page_loaded is moved out of the builder later.
  MessageBridge bridge{
      CommandRouter{&context.permissions, &builder.services, builder.command_handler},
      CallerWindow{config->label, nullptr},
      nullptr,
      std::move(invoke_token),
  };
  WebStack web = create_web_stack(context, scripts, &bridge);

  GtkWindow* window = create_app_window(*config, context.windowIcon);
  // Filled in now that the window exists, before the page is loaded.
  bridge.caller.window = window;
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web.view.get()));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  LoadWatch watch{std::move(builder.page_loaded), window, false};
  if (watch.hook) {
    g_signal_connect(web.view.get(), "load-changed", G_CALLBACK(on_load_changed), &watch);
  }

  // The same address is loaded again after a page process dies; deaths and since start at zero.
  PageRecovery recovery{local_page_address(config->url), window, config->title};
  g_signal_connect(web.view.get(), "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   &recovery);
  webkit_web_view_load_uri(web.view.get(), recovery.address.c_str());
  if (config->visible) {
    gtk_widget_show_all(GTK_WIDGET(window));
    if (config->focus) gtk_window_present(window);
  }
  {
    const CloseRequests close_requests(window);
    gtk_main();
  }
  // The view outlives these records: nothing of its ending may reach them.
  g_signal_handlers_disconnect_by_data(web.view.get(), &recovery);
  g_signal_handlers_disconnect_by_data(web.view.get(), &watch);
  // A run that reaches the end of the event loop always answers 0.
  return 0;
}

}  // namespace lumivex::gtk
