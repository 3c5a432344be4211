#include "gtk/message_bridge.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "gtk/bridge_script.h"
#include "gtk/glib_ptr.h"
#include "gtk/page_origin.h"

namespace lumivex::gtk {

namespace {

// One reply to the page, answered exactly once; a call dropped unanswered still settles.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(add_ref(context)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    answer(error_envelope("command was not answered"));
    webkit_script_message_reply_unref(reply_);
  }

  void answer(const std::string& envelope) {
    if (answered_) return;
    answered_ = true;
    GObjectPtr<JSCValue> value(jsc_value_new_string(context_.get(), envelope.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
  bool answered_ = false;
};

std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// No command takes more byte arrays than this.
constexpr int kMaxByteArrays = 16;

// The text exactly, NUL characters included.
std::string text_of(JSCValue* value) {
  GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return std::string(data == nullptr ? "" : data, size);
}

// A posted value as the bridge sends it, {message, bytes}, or a bare message text.
Result<CommandMessage> read_posted(JSCValue* value) {
  const Error invalid{"invalid command message"};
  if (jsc_value_is_string(value)) return parse_command_message(text_of(value));
  if (!jsc_value_is_object(value)) return invalid;
  GObjectPtr<JSCValue> message(jsc_value_object_get_property(value, "message"));
  GObjectPtr<JSCValue> list(jsc_value_object_get_property(value, "bytes"));
  if (!jsc_value_is_string(message.get()) || !jsc_value_is_array(list.get())) return invalid;
  GObjectPtr<JSCValue> length(jsc_value_object_get_property(list.get(), "length"));
  const gint32 count = jsc_value_to_int32(length.get());
  if (count < 0 || count > kMaxByteArrays) return invalid;
  std::vector<std::vector<std::uint8_t>> bytes;
  for (gint32 i = 0; i < count; ++i) {
    GObjectPtr<JSCValue> item(jsc_value_object_get_property_at_index(list.get(), i));
    if (!jsc_value_is_string(item.get())) return invalid;
    std::optional<std::vector<std::uint8_t>> decoded = decode_base64(text_of(item.get()));
    if (!decoded) return invalid;
    bytes.push_back(std::move(*decoded));
  }
  return parse_command_message(text_of(message.get()), std::move(bytes));
}

void take_message(const MessageBridge& bridge, JSCValue* value,
                  const std::shared_ptr<PendingReply>& pending) {
  Result<CommandMessage> message = read_posted(value);
  if (!message) {
    pending->answer(error_envelope(message.error()));
    return;
  }
  const char* page = webkit_web_view_get_uri(bridge.web_view);
  const bool local = page != nullptr && is_local_address(page);
  CommandCall call{
      std::move(message.value().command),
      std::move(message.value().args),
      [pending](nlohmann::json answer) { pending->answer(ok_envelope(dump(answer))); },
      [pending](std::string error) { pending->answer(error_envelope(error)); },
  };
  route_command(bridge.router, bridge.caller, local, std::move(call));
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  try {
    take_message(*static_cast<MessageBridge*>(data), value, pending);
  } catch (const std::exception& error) {
    // Nothing may unwind into WebKit; the page still gets its answer.
    pending->answer(error_envelope(error.what()));
  }
  return TRUE;
}

}  // namespace

void install_message_bridge(WebKitUserContentManager* manager, MessageBridge* bridge) {
  const std::string name(kMessageHandlerName);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(),
                                                                         nullptr);
  const std::string signal = "script-message-with-reply-received::" + name;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), bridge);
}

}  // namespace lumivex::gtk
