#pragma once

#include "core/app_config.h"
#include "core/page_assets.h"
#include "core/permissions.h"
#include "core/result.h"

namespace lumivex {

// Everything the shell starts from; built once, read-only afterwards.
struct AppContext {
  AppConfiguration config;
  PackageRecord package;
  WindowIcon windowIcon;
  PermissionData permissions;
  PageAssetTable assets;
};

// Builds the context around the embedded page assets. Fails only if a fixed text of the
// configuration (version, development address) does not parse.
Result<AppContext> build_app_context(PageAssetTable assets);

}  // namespace lumivex
