#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "gtk/command_router.h"
#include "gtk/glib_ptr.h"

namespace lumivex::gtk {

// Carries the page's posted commands to the router and its answers back to the page.
struct MessageBridge {
  CommandRouter router;
  CallerWindow caller;
  WebKitWebView* web_view = nullptr;  // lent; the page's address tells its origin
  std::string invoke_token;           // the bridge script's; POSTs without it are not read
};

// Registers the reply-with-promise message handler; `bridge` must outlive the manager.
void install_message_bridge(WebKitUserContentManager* manager, MessageBridge* bridge);

// A POST of a command with byte arrays to the application-local invoke address.
bool is_invoke_request(WebKitURISchemeRequest* request);

// Parses, checks and routes such a request; it is answered with the same envelopes as a
// posted message, exactly once.
void answer_invoke_request(const MessageBridge& bridge, WebKitURISchemeRequest* request);

}  // namespace lumivex::gtk
