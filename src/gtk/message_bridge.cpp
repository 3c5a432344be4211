#include "gtk/message_bridge.h"

#include <exception>
#include <memory>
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

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* bridge = static_cast<MessageBridge*>(data);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value)) {
    pending->answer(error_envelope("invalid command message"));
    return TRUE;
  }
  GCharPtr text(jsc_value_to_string(value));
  Result<CommandMessage> message = parse_command_message(text.get());
  if (!message) {
    pending->answer(error_envelope(message.error()));
    return TRUE;
  }
  const char* page = webkit_web_view_get_uri(bridge->web_view);
  const bool local = page != nullptr && is_local_address(page);
  CommandCall call{
      std::move(message.value().command),
      std::move(message.value().args),
      [pending](nlohmann::json answer) { pending->answer(ok_envelope(dump(answer))); },
      [pending](std::string error) { pending->answer(error_envelope(error)); },
  };
  try {
    route_command(bridge->router, bridge->caller, local, std::move(call));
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
