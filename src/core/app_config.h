#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace lumivex {

// The page is served under this origin; local storage belongs to it, so it never changes.
inline constexpr std::string_view kLocalScheme = "lumivex";
inline constexpr std::string_view kLocalOrigin = "lumivex://localhost";

// Whether `origin` (scheme and host, as a page reports it) is the application-local one.
bool is_local_origin(std::string_view origin);

// The full address of a page path of the embedded assets ("index.html" ->
// "lumivex://localhost/index.html").
std::string local_page_address(std::string_view page_path);

// The one window; every setting not listed is unset or at its plain default.
struct WindowConfig {
  std::string label;
  bool create = true;
  std::string url;
  std::string title;
  double width = 0;
  double height = 0;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool shadow = true;
  bool dragDropEnabled = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool alwaysOnTop = false;
  bool alwaysOnBottom = false;
  bool skipTaskbar = false;
  bool zoomHotkeysEnabled = false;
  bool incognito = false;
  bool useHttpsScheme = false;
};

struct FileAssetAccess {
  bool enabled = false;
  std::vector<std::string> scope;
};

struct SecuritySettings {
  std::optional<std::string> contentPolicy;
  std::optional<std::string> developmentContentPolicy;
  bool lockPrototypes = false;
  std::vector<std::pair<std::string, std::string>> responseHeaders;
  bool hostApiGlobal = false;
  bool isolationEnabled = false;
  FileAssetAccess fileAssetAccess;
};

// Bundle texts; all absent for this product.
struct BundleSettings {
  std::optional<std::string> publisher;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> category;
  std::optional<std::string> shortDescription;
  std::optional<std::string> longDescription;
  std::vector<std::string> resources;
  std::vector<std::string> fileAssociations;
};

struct AppConfiguration {
  std::string applicationName;
  std::string applicationVersion;
  std::string applicationId;
  std::vector<WindowConfig> windowList;
  std::string developmentAddress;
  std::string builtPageFolder;
  std::vector<std::string> iconFiles;
  SecuritySettings securitySettings;
  BundleSettings bundleSettings;
  std::map<std::string, std::string> serviceSettings;
};

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  bool operator==(const Version&) const = default;
};

struct PackageRecord {
  std::string packageName;
  Version packageVersion;
  std::string packageAuthors;
  std::string packageDescription;
  std::string moduleName;
};

// The package texts of the build description; name and version come from the configuration.
struct PackageTexts {
  std::string packageAuthors;
  std::string packageDescription;
  std::string moduleName;
};

// 16 by 16 pixels, RGBA, row by row from the top.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;
};

// The address of the development server, split into its parts.
struct ServerAddress {
  std::string scheme;
  std::string host;
  std::uint16_t port = 0;
};

// "MAJOR.MINOR.PATCH", each a decimal number without sign or leading zero.
Result<Version> parse_version(std::string_view text);

// "scheme://host:port" with an optional trailing "/".
Result<ServerAddress> parse_server_address(std::string_view text);

// The records generated from shell-config/ when the program is built.
AppConfiguration generated_app_configuration();
PackageTexts generated_package_texts();
WindowIcon generated_window_icon();

}  // namespace lumivex
