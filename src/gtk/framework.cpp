#include "gtk/framework.h"

#include <exception>
#include <string>
#include <utility>

#include "gtk/app_window.h"
#include "gtk/bridge_script.h"
#include "gtk/message_bridge.h"
#include "gtk/web_stack.h"
#include "gtk/window_service.h"

namespace lumivex::gtk {

namespace {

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

const WindowConfig* window_to_create(const AppConfiguration& config) {
  for (const WindowConfig& window : config.windowList) {
    if (window.create) return &window;
  }
  return nullptr;
}

}  // namespace

AppBuilder default_app_builder() {
  AppBuilder builder;
  builder.services.push_back(window_service());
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

  std::string invoke_token = new_invoke_token();
  std::vector<std::string> scripts{bridge_script(config->label, invoke_token)};
  for (const Service& service : builder.services) {
    if (!service.page_hook.empty()) scripts.push_back(service.page_hook);
  }
  MessageBridge bridge{
      CommandRouter{&context.permissions, &builder.services, builder.command_handler},
      CallerWindow{config->label, nullptr},
      nullptr,
      std::move(invoke_token),
  };
  WebStack web = create_web_stack(context, scripts, &bridge);

  GtkWindow* window = create_app_window(*config, context.windowIcon);
  bridge.caller.window = window;
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web.view.get()));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  LoadWatch watch{std::move(builder.page_loaded), window, false};
  if (watch.hook) {
    g_signal_connect(web.view.get(), "load-changed", G_CALLBACK(on_load_changed), &watch);
  }

  webkit_web_view_load_uri(web.view.get(), local_page_address(config->url).c_str());
  if (config->visible) {
    gtk_widget_show_all(GTK_WIDGET(window));
    if (config->focus) gtk_window_present(window);
  }
  gtk_main();
  return 0;
}

}  // namespace lumivex::gtk
