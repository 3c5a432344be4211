#pragma once

#include <webkit2/webkit2.h>

#include "core/page_assets.h"

namespace lumivex::gtk {

// Serves the embedded page under the application-local scheme. `assets` must outlive `context`.
void register_page_scheme(WebKitWebContext* context, const PageAssetTable* assets);

}  // namespace lumivex::gtk
