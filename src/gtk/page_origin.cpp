/*
 * Reduces an address to its lower-case scheme, host and any port written in it, and decides from
 * that origin whether the address belongs to the application-local page. Parsing goes through
 * GLib's GUri, which a unique_ptr with the GUriUnref deleter releases on every return path.
 */
#include "gtk/page_origin.h"

#include <glib.h>

#include <memory>

#include "core/app_config.h"
#include "gtk/glib_ptr.h"

namespace lumivex::gtk {

namespace {

struct GUriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};

}  // namespace

std::string origin_of(std::string_view address) {
  const std::string text(address);
  std::unique_ptr<GUri, GUriUnref> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
  // An address GLib cannot parse, or one with no host or an empty one, such as a bare path, gives
  // the empty origin.
  if (!uri || g_uri_get_host(uri.get()) == nullptr || *g_uri_get_host(uri.get()) == '\0') {
    return {};
  }
  // Scheme and host compare without case.
  GCharPtr scheme(g_ascii_strdown(g_uri_get_scheme(uri.get()), -1));
  GCharPtr host(g_ascii_strdown(g_uri_get_host(uri.get()), -1));
  std::string origin = std::string(scheme.get()) + "://" + host.get();
  if (g_uri_get_port(uri.get()) != -1) {
    // Appended in two steps: GCC 12 at -O3 warns falsely (-Wrestrict) on ":" + std::string.
    origin += ':';
    origin += std::to_string(g_uri_get_port(uri.get()));
  }
  return origin;
}

bool is_local_address(std::string_view address) {
  const std::string origin = origin_of(address);
  // The empty check keeps an unparsable or hostless address from ever reaching is_local_origin, so
  // such an address is never local.
  return !origin.empty() && is_local_origin(origin);
}

}  // namespace lumivex::gtk
