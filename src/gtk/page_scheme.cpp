#include "gtk/page_scheme.h"

#include <libsoup/soup.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "core/app_config.h"
#include "gtk/glib_ptr.h"

namespace lumivex::gtk {

namespace {

void answer_request(WebKitURISchemeRequest* request, const PageAssetTable& assets) {
  PageResponse answer = serve_page_request(assets, webkit_uri_scheme_request_get_uri(request));

  // The decoded buffer itself goes to WebKit, no copy of it.
  const auto length = static_cast<gint64>(answer.body.size());
  GBytesPtr body = take_bytes(std::move(answer.body));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body.get()));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The page only sees the type when it is also one of the headers.
  soup_message_headers_replace(headers, "Content-Type", answer.content_type.c_str());
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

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
  auto sources = std::make_unique<SchemeSources>(SchemeSources{assets, bridge});
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), on_page_request, sources.release(),
      [](gpointer data) { delete static_cast<SchemeSources*>(data); });
}

}  // namespace lumivex::gtk
