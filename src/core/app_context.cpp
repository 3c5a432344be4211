/*
 * Builds the AppContext from the records generated at build time and the embedded assets. It stops
 * at the first fixed text that does not parse, the version and then the development address, and
 * returns that Error unchanged.
 */
#include "core/app_context.h"

namespace lumivex {

Result<AppContext> build_app_context(PageAssetTable assets) {
  AppContext context;
  context.config = generated_app_configuration();

  auto version = parse_version(context.config.applicationVersion);
  if (!version) return Error{version.error()};
  // Parsed only to prove it well formed: the shipped program never loads from it.
  auto address = parse_server_address(context.config.developmentAddress);
  if (!address) return Error{address.error()};

  // The package record takes its name and version from the configuration and moves its other texts
  // out of the generated package texts.
  PackageTexts texts = generated_package_texts();
  context.package.packageName = context.config.applicationName;
  context.package.packageVersion = version.value();
  context.package.packageAuthors = std::move(texts.packageAuthors);
  context.package.packageDescription = std::move(texts.packageDescription);
  context.package.moduleName = std::move(texts.moduleName);

  context.permissions = resolve_capability(generated_capability());
  context.windowIcon = generated_window_icon();
  context.assets = std::move(assets);
  return context;
}

}  // namespace lumivex
