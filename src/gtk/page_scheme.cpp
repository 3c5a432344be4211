/*
 * Answers every request under the application-local scheme. A POST to the invoke address goes to
 * the message bridge; any other request is looked up in the page asset table and finished through
 * finish_scheme_request. The asset table and the bridge reach WebKit's callback together in one
 * heap SchemeSources, which the context deletes through its destroy notify. Exceptions are turned
 * into failed requests, so none reach WebKit.
 */
#include "gtk/page_scheme.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "core/app_config.h"
#include "gtk/glib_ptr.h"
#include "gtk/scheme_response.h"

namespace lumivex::gtk {

namespace {

void answer_request(WebKitURISchemeRequest* request, const PageAssetTable& assets) {
  finish_scheme_request(request,
                        serve_page_request(assets, webkit_uri_scheme_request_get_uri(request)));
}

// Both pointers are borrowed, never owned: the header requires the assets and the bridge to
// outlive the context.
struct SchemeSources {
  const PageAssetTable* assets;
  const MessageBridge* bridge;
};

void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& sources = *static_cast<const SchemeSources*>(data);
  try {
    // Once taken, the invoke request answers every failure itself.
    if (is_invoke_request(request)) {
      answer_invoke_request(*sources.bridge, request);
      return;
    }
    answer_request(request, *sources.assets);
  } catch (const std::exception& error) {
    // Nothing may unwind into WebKit; the request fails instead.
    GErrorPtr failure(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, error.what()));
    webkit_uri_scheme_request_finish_error(request, failure.get());
  }
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const PageAssetTable* assets,
                          const MessageBridge* bridge) {
  const std::string scheme(kLocalScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure so the page counts as a secure context; CORS-enabled for Vite's crossorigin scripts.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // The unique_ptr only guards the allocation until WebKit takes it through release(); from then
  // on the lambda passed as destroy notify is what deletes it.
  auto sources = std::make_unique<SchemeSources>(SchemeSources{assets, bridge});
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), on_page_request, sources.release(),
      [](gpointer data) { delete static_cast<SchemeSources*>(data); });
}

}  // namespace lumivex::gtk
