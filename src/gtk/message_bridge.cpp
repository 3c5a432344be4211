#include "gtk/message_bridge.h"

#include <libsoup/soup.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/app_config.h"
#include "gtk/bridge_script.h"
#include "gtk/glib_ptr.h"
#include "gtk/page_origin.h"
#include "gtk/scheme_response.h"

namespace lumivex::gtk {

namespace {

// One reply to the page, answered exactly once; a call dropped unanswered still settles. The
// envelope travels as the reply's error text: WebKit carries that as a plain string and builds no
// script value in this process, so no engine here holds a string of ours that it may free or
// outlive (answers built as values, in WebKit's context or one of our own, did both). The page's
// bridge reads the envelope from the rejection. Holds nothing of the message itself.
class PendingReply {
 public:
  explicit PendingReply(WebKitScriptMessageReply* reply)
      : reply_(webkit_script_message_reply_ref(reply)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    answer(error_envelope("command was not answered"));
    webkit_script_message_reply_unref(reply_);
  }

  void answer(const std::string& envelope) {
    if (answered_) return;
    answered_ = true;
    webkit_script_message_reply_return_error_message(reply_, envelope.c_str());
  }

 private:
  WebKitScriptMessageReply* reply_;
  bool answered_ = false;
};

std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The length of a script message's text in UTF-16 units, read from the string where WebKit put
// it; nullopt for a value that is not a string.
std::optional<double> text_length(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  GObjectPtr<JSCValue> length(jsc_value_object_get_property(value, "length"));
  if (!length || !jsc_value_is_number(length.get())) return std::nullopt;
  return jsc_value_to_double(length.get());
}

// A script message is a command's JSON text, NUL characters included. The bridge sends a longer
// text than kLargeMessageLength as a POST: a longer message is not the bridge's and is refused
// before its text is copied out of WebKit. Below that it is checked and parsed where its UTF-8
// copy lies.
Result<CommandMessage> parse_script_message(JSCValue* value) {
  const std::optional<double> length = text_length(value);
  if (!length || *length > static_cast<double>(kLargeMessageLength)) {
    return Error{"invalid command message"};
  }
  GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return parse_command_message(data == nullptr ? std::string_view() : std::string_view(data, size));
}

// A command's answer as its envelope; a text answered to a POST goes as its bytes instead.
template <typename Pending>
void answer_value(Pending& pending, nlohmann::json value) {
  if constexpr (requires { pending.answer_text(std::string()); }) {
    if (value.is_string()) {
      pending.answer_text(std::move(value.get_ref<std::string&>()));
      return;
    }
  }
  pending.answer(ok_envelope(dump(value)));
}

// Routes a parsed message; `answer` takes the envelope exactly once.
template <typename Pending>
void take_message(const MessageBridge& bridge, bool local, Result<CommandMessage> message,
                  const std::shared_ptr<Pending>& pending) {
  if (!message) {
    pending->answer(error_envelope(message.error()));
    return;
  }
  CommandCall call{
      std::move(message.value().command),
      std::move(message.value().args),
      [pending](nlohmann::json answer) { answer_value(*pending, std::move(answer)); },
      [pending](std::string error) { pending->answer(error_envelope(error)); },
  };
  route_command(bridge.router, bridge.caller, local, std::move(call));
}

bool page_is_local(const MessageBridge& bridge) {
  const char* page = webkit_web_view_get_uri(bridge.web_view);
  return page != nullptr && is_local_address(page);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& bridge = *static_cast<MessageBridge*>(data);
  auto pending = std::make_shared<PendingReply>(reply);
  try {
    take_message(bridge, page_is_local(bridge), parse_script_message(value), pending);
  } catch (const std::exception& error) {
    // Nothing may unwind into WebKit; the page still gets its answer.
    pending->answer(error_envelope(error.what()));
  }
  return TRUE;
}

// One answer to a command POSTed to the invoke address, finished exactly once.
class PendingRequest {
 public:
  explicit PendingRequest(WebKitURISchemeRequest* request) : request_(add_ref(request)) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
  ~PendingRequest() { answer(error_envelope("command was not answered")); }

  void answer(const std::string& envelope) {
    if (answered_) return;
    PageResponse response{200,
                          "application/json",
                          {{"Cache-Control", "no-store"}},
                          std::vector<std::uint8_t>(envelope.begin(), envelope.end())};
    finish_scheme_request(request_.get(), std::move(response));
    // Marked only now: had anything above thrown, the destructor still answers.
    answered_ = true;
  }

  // A text answer (a file read) as its UTF-8 bytes, handed to WebKit without a copy: escaped into
  // an envelope, a text of control characters would cost the shell six times its size.
  void answer_text(std::string text) {
    if (answered_) return;
    const auto length = static_cast<gint64>(text.size());
    auto owned = std::make_unique<std::string>(std::move(text));
    const char* data = owned->data();
    const std::size_t size = owned->size();
    GBytesPtr body(g_bytes_new_with_free_func(
        data, size, [](gpointer kept) { delete static_cast<std::string*>(kept); },
        owned.release()));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body.get()));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(),
                                                std::string(kTextAnswerType).c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", std::string(kTextAnswerType).c_str());
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request_.get(), response.get());
    answered_ = true;
  }

 private:
  GObjectPtr<WebKitURISchemeRequest> request_;
  bool answered_ = false;
};

// Far above any save the page makes; a body declared larger is refused before its text is read.
constexpr std::size_t kMaxPostedBody = std::size_t{1} << 30;

Result<CommandMessage> read_posted_body(WebKitURISchemeRequest* request) {
  GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return Error{"invalid command message"};
  return read_framed_body(
      [&stream](std::uint8_t* into, std::size_t size) -> std::optional<std::size_t> {
        GError* raw_error = nullptr;
        const gssize got = g_input_stream_read(stream.get(), into, size, nullptr, &raw_error);
        GErrorPtr error(raw_error);
        if (got < 0) return std::nullopt;
        return static_cast<std::size_t>(got);
      },
      kMaxPostedBody);
}

}  // namespace

bool is_invoke_request(WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* address = webkit_uri_scheme_request_get_uri(request);
  return method != nullptr && std::string_view(method) == "POST" && address != nullptr &&
         std::string_view(address) == std::string(kLocalOrigin) + std::string(kInvokePath);
}

void answer_invoke_request(const MessageBridge& bridge, WebKitURISchemeRequest* request) {
  auto pending = std::make_shared<PendingRequest>(request);
  try {
    // The same trust as a posted message: our own view, showing the local page. WebKit sends no
    // Origin for the page's own requests; one that names another origin is refused.
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin =
        headers == nullptr ? nullptr : soup_message_headers_get_one(headers, "Origin");
    const bool local = webkit_uri_scheme_request_get_web_view(request) == bridge.web_view &&
                       page_is_local(bridge) &&
                       (origin == nullptr || std::string_view(origin) == kLocalOrigin);
    const char* token = headers == nullptr ? nullptr
                                           : soup_message_headers_get_one(
                                                 headers, std::string(kInvokeHeader).c_str());
    // Checked before the body is read: WebKit cannot read every kind of body without crashing.
    if (bridge.invoke_token.empty() || token == nullptr || token != bridge.invoke_token) {
      pending->answer(error_envelope("invalid command message"));
      return;
    }
    take_message(bridge, local, read_posted_body(request), pending);
  } catch (const std::exception& error) {
    // Nothing may unwind into WebKit; the page still gets its answer.
    pending->answer(error_envelope(error.what()));
  }
}

void install_message_bridge(WebKitUserContentManager* manager, MessageBridge* bridge) {
  const std::string name(kMessageHandlerName);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(),
                                                                         nullptr);
  const std::string signal = "script-message-with-reply-received::" + name;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), bridge);
}

}  // namespace lumivex::gtk
