/*
 * Checks that build_app_context turns the generated configuration and a one-file asset table into
 * an AppContext. The test confirms its window, settings, package record, icon, permission table
 * and served assets. It also checks the parsers for versions and development server addresses, the
 * local-origin test and the local page address builder.
 */
#include "core/app_context.h"

#include <gtest/gtest.h>

#include "brotli_fixture.h"

namespace lumivex {
namespace {

// Each call builds a fresh context from one static builder, which lives for the whole test run.
// The check is EXPECT_TRUE because gtest ASSERTs only work in functions returning void.
AppContext built() {
  // The table refers to the builder's streams, as the program's refers to its static data.
  static TableBuilder b = [] {
    TableBuilder builder;
    builder.add("/index.html", "<html></html>");
    return builder;
  }();
  auto context = build_app_context(b.table());
  EXPECT_TRUE(context.ok()) << (context.ok() ? "" : context.error());
  return std::move(context).value();
}

TEST(AppContext, HoldsTheOneMainWindowAsConfigured) {
  AppContext context = built();
  ASSERT_EQ(context.config.windowList.size(), 1u);
  const WindowConfig& w = context.config.windowList[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "ルミヴェクス NIVO");
  EXPECT_EQ(w.width, 800.0);
  EXPECT_EQ(w.height, 600.0);
  // Every window flag is checked: these eleven must be on and the ten below off.
  for (bool on : {w.create, w.resizable, w.maximizable, w.minimizable, w.closable, w.decorations,
                  w.visible, w.focus, w.focusable, w.shadow, w.dragDropEnabled}) {
    EXPECT_TRUE(on);
  }
  for (bool off :
       {w.center, w.fullscreen, w.maximized, w.transparent, w.alwaysOnTop, w.alwaysOnBottom,
        w.skipTaskbar, w.zoomHotkeysEnabled, w.incognito, w.useHttpsScheme}) {
    EXPECT_FALSE(off);
  }
}

TEST(AppContext, CarriesTheProductBundleAndSecuritySettings) {
  AppContext context = built();
  const AppConfiguration& c = context.config;
  EXPECT_EQ(c.applicationVersion, "1.30.0");
  EXPECT_EQ(c.builtPageFolder, "../dist");
  EXPECT_EQ(c.iconFiles, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                   "icons/128x128@2x.png", "icons/icon.icns",
                                                   "icons/icon.ico"}));
  // Empty optionals here stand for null entries in the configuration, and responseHeaders and
  // scope must hold no items.
  EXPECT_FALSE(c.securitySettings.contentPolicy);
  EXPECT_FALSE(c.securitySettings.developmentContentPolicy);
  EXPECT_FALSE(c.securitySettings.lockPrototypes);
  EXPECT_TRUE(c.securitySettings.responseHeaders.empty());
  EXPECT_FALSE(c.securitySettings.hostApiGlobal);
  EXPECT_FALSE(c.securitySettings.isolationEnabled);
  EXPECT_FALSE(c.securitySettings.fileAssetAccess.enabled);
  EXPECT_TRUE(c.securitySettings.fileAssetAccess.scope.empty());
  EXPECT_FALSE(c.bundleSettings.publisher || c.bundleSettings.copyright ||
               c.bundleSettings.license || c.bundleSettings.category ||
               c.bundleSettings.shortDescription || c.bundleSettings.longDescription);
  EXPECT_TRUE(c.serviceSettings.empty());
  EXPECT_TRUE(parse_server_address(c.developmentAddress).ok());
}

TEST(AppContext, PackageRecordFollowsTheConfiguration) {
  AppContext context = built();
  EXPECT_EQ(context.package.packageName, context.config.applicationName);
  // The version text "1.30.0" becomes the numeric triple, and the package name is copied from the
  // application name.
  EXPECT_EQ(context.package.packageVersion, (Version{1, 30, 0}));
  EXPECT_EQ(context.package.moduleName, "app");
  EXPECT_FALSE(context.package.packageAuthors.empty());
  EXPECT_FALSE(context.package.packageDescription.empty());
}

TEST(AppContext, OwnsTheIconPermissionsAndAssets) {
  AppContext context = built();
  EXPECT_EQ(context.windowIcon.width, 16);
  EXPECT_EQ(context.windowIcon.height, 16);
  // 16 × 16 pixels × 4 RGBA bytes = 1024.
  EXPECT_EQ(context.windowIcon.rgba.size(), 1024u);
  EXPECT_EQ(context.permissions.grantTable.size(), 108u);
  EXPECT_EQ(asset_keys(context.assets), (std::vector<std::string>{"/index.html"}));
  // A request for "/" answers with the body stored under /index.html.
  EXPECT_EQ(as_text(serve_page_request(context.assets, "/").body), "<html></html>");
}

TEST(Versions, ParseOnlyThreeDecimalNumbers) {
  EXPECT_EQ(parse_version("1.30.0").value(), (Version{1, 30, 0}));
  EXPECT_EQ(parse_version("0.0.12").value(), (Version{0, 0, 12}));
  // Rejected in turn: too few or too many parts, a leading zero, a non-digit, an empty part, a
  // sign, a suffix, leading space and a number too large.
  for (const char* bad : {"", "1", "1.30", "1.30.0.1", "01.30.0", "1.30.x", "1..0", "-1.0.0",
                          "1.30.0-beta", " 1.30.0", "1.30.99999999999999999999"}) {
    EXPECT_FALSE(parse_version(bad).ok()) << bad;
  }
}

TEST(ServerAddresses, ParseSchemeHostAndPort) {
  auto a = parse_server_address("http://localhost:5173");
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a.value().scheme, "http");
  EXPECT_EQ(a.value().host, "localhost");
  EXPECT_EQ(a.value().port, 5173);
  // A lone trailing slash is accepted, but any longer path is not.
  EXPECT_TRUE(parse_server_address("http://127.0.0.1:1420/").ok());
  // Each of these lacks a scheme, host or port, has a port outside 1 to 65535, or carries a path.
  for (const char* bad : {"", "localhost:5173", "http://localhost", "http://:80", "http://host:0",
                          "http://host:70000", "http://host:80/path", "://h:1"}) {
    EXPECT_FALSE(parse_server_address(bad).ok()) << bad;
  }
}

TEST(LocalOrigin, OnlyTheApplicationOriginIsLocal) {
  EXPECT_TRUE(is_local_origin("lumivex://localhost"));
  EXPECT_TRUE(is_local_origin("lumivex://localhost/"));
  // The host must be exactly localhost under the lumivex scheme. A longer host, another scheme or
  // the "null" origin does not count as local.
  for (const char* other : {"http://localhost", "lumivex://localhost.evil", "lumivex://other",
                            "https://lumivex.localhost", "", "null"}) {
    EXPECT_FALSE(is_local_origin(other)) << other;
  }
  // A leading slash on the page path is optional and never doubled.
  EXPECT_EQ(local_page_address("index.html"), "lumivex://localhost/index.html");
  EXPECT_EQ(local_page_address("/index.html"), "lumivex://localhost/index.html");
}

}  // namespace
}  // namespace lumivex
