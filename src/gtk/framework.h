#pragma once

// The small desktop framework the shell runs on: an application builder with services, a
// command handler and a setup hook, run around one window and its web view.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/app_context.h"
#include "core/native_commands.h"
#include "core/result.h"

namespace lumivex::gtk {

// The window a page command comes from. The window is lent: valid while the event loop runs.
struct CallerWindow {
  std::string label;
  GtkWindow* window = nullptr;
};

// One command of a service; it answers `call` once, now or later.
using ServiceCommand = std::function<void(const CallerWindow&, CommandCall call)>;

struct Service {
  std::string name;
  std::map<std::string, ServiceCommand, std::less<>> commands;
  // Script the web view runs in every page before the page's own scripts; may be empty.
  std::string page_hook;
};

// Takes a command addressed by its bare name; false leaves it unanswered (unknown command).
using CommandHandler = std::function<bool(CommandCall&)>;
using SetupHook = std::function<Status()>;

// Called once the window's page has loaded; lets a driving tool reach the web view.
using PageLoadedHook = std::function<void(WebKitWebView*, GtkWindow*)>;

// Shows a message with `title` and `text` when there is no window to show it in; calls
// `closed` once the user has closed it.
using NoticeHook = std::function<void(const std::string& title, const std::string& text,
                                      std::function<void()> closed)>;

struct AppBuilder {
  std::vector<Service> services;
  CommandHandler command_handler;
  SetupHook setup;
  PageLoadedHook page_loaded;
  // Run once this copy holds its storage, before the window: work that only the copy that runs
  // may do. None does nothing.
  std::function<void()> storage_held;
  // Says why a start is refused (another editor has the storage, or it cannot be locked); none
  // writes only the error.
  NoticeHook notice;
};

// A builder with the framework's own "window" service and a handler that takes no command.
AppBuilder default_app_builder();

// Creates the configured window, serves the page from the context's assets and runs the event
// loop on this thread until the window is closed. Answers the exit code or why it cannot run.
// One editor per storage: a start that finds the storage locked by another, or cannot lock a
// storage it could write, shows the notice and answers why.
Result<int> run_application(AppBuilder builder, const AppContext& context);

}  // namespace lumivex::gtk
