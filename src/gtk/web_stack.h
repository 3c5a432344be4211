#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "core/app_context.h"
#include "gtk/glib_ptr.h"
#include "gtk/message_bridge.h"

namespace lumivex::gtk {

// The web view with what it runs on: a persistent data manager (local storage survives
// restarts), a sandboxed web context serving the embedded page, and the page's user scripts.
struct WebStack {
  GObjectPtr<WebKitWebsiteDataManager> data_manager;
  GObjectPtr<WebKitWebContext> context;
  GObjectPtr<WebKitUserContentManager> content;
  GObjectPtr<WebKitWebView> view;  // also held by the window it is packed in
};

// `user_scripts` run at document start in this order; `context` and `bridge` must outlive the
// stack.
WebStack create_web_stack(const AppContext& context, const std::vector<std::string>& user_scripts,
                          MessageBridge* bridge);

}  // namespace lumivex::gtk
