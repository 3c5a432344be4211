/*
 * Turns a PageResponse into WebKit's scheme response. The body becomes GBytes behind a memory
 * input stream. Status, content type and extra headers are then set on the response, and the
 * request is finished with it.
 */
#include "gtk/scheme_response.h"

#include <libsoup/soup.h>

#include <utility>

#include "gtk/glib_ptr.h"

namespace lumivex::gtk {

void finish_scheme_request(WebKitURISchemeRequest* request, PageResponse answer) {
  // The length is read first because answer.body is moved from on the next line.
  const auto length = static_cast<gint64>(answer.body.size());
  GBytesPtr body = take_bytes(std::move(answer.body));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body.get()));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", answer.content_type.c_str());
  // Headers are appended, not replaced, so a name listed twice in answer.headers is sent twice.
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace lumivex::gtk
