#pragma once

#include <webkit2/webkit2.h>

#include "core/page_assets.h"

namespace lumivex::gtk {

// Finishes `request` with `answer`: its status, its type (also as a header, the only place the
// page sees it) and its other headers; the body goes to WebKit without a copy.
void finish_scheme_request(WebKitURISchemeRequest* request, PageResponse answer);

}  // namespace lumivex::gtk
