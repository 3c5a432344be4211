#pragma once

#include <webkit2/webkit2.h>

#include "gtk/command_router.h"

namespace lumivex::gtk {

// Carries the page's posted commands to the router and its answers back to the page.
struct MessageBridge {
  CommandRouter router;
  CallerWindow caller;
  WebKitWebView* web_view = nullptr;  // lent; the page's address tells its origin
};

// Registers the reply-with-promise message handler; `bridge` must outlive the manager.
void install_message_bridge(WebKitUserContentManager* manager, MessageBridge* bridge);

}  // namespace lumivex::gtk
