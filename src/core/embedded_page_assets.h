#pragma once

#include "core/page_assets.h"

namespace lumivex {

// The table of the page files embedded at build time (target lumivex_page_assets).
PageAssetTable embedded_page_assets();

}  // namespace lumivex
