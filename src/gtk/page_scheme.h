#pragma once

#include <webkit2/webkit2.h>

#include "core/page_assets.h"
#include "gtk/message_bridge.h"

namespace lumivex::gtk {

// Serves the embedded page under the application-local scheme, and takes the commands POSTed to
// its invoke address to `bridge`. Both must outlive `context`.
void register_page_scheme(WebKitWebContext* context, const PageAssetTable* assets,
                          const MessageBridge* bridge);

}  // namespace lumivex::gtk
