#include "gtk/bridge_script.h"

#include <nlohmann/json.hpp>

namespace lumivex::gtk {

namespace {

// Byte arrays travel as arrays of numbers; the answer comes back as an envelope so that an
// error reaches the page as its bare text (a rejected reply would arrive as an Error object).
constexpr std::string_view kBridgeBody = R"js(
  const handler = window.webkit.messageHandlers.lumivex;
  const encode = (key, value) => (value instanceof Uint8Array ? Array.from(value) : value);
  const invoke = (cmd, args = {}, options = {}) => {
    let message;
    try {
      message = JSON.stringify({ cmd, args, options }, encode);
    } catch (err) {
      return Promise.reject(String(err));
    }
    return handler.postMessage(message).then(
      (reply) => {
        const answer = JSON.parse(reply);
        if ('error' in answer) throw answer.error;
        return answer.ok;
      },
      (err) => {
        throw String(err?.message ?? err);
      },
    );
  };
  Object.defineProperty(window, '__lumivexBridge', {
    value: Object.freeze({ label, invoke }),
    enumerable: false,
  });
})();
)js";

std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string bridge_script(std::string_view window_label) {
  return "(() => {\n  const label = " + dump(std::string(window_label)) + ";" +
         std::string(kBridgeBody);
}

Result<CommandMessage> parse_command_message(std::string_view text) {
  nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    return Error{"invalid command message"};
  }
  nlohmann::json args = message.value("args", nlohmann::json::object());
  return CommandMessage{message["cmd"].get<std::string>(), std::move(args)};
}

std::string ok_envelope(const std::string& value_json) { return "{\"ok\":" + value_json + "}"; }

std::string error_envelope(std::string_view text) {
  return dump(nlohmann::json{{"error", std::string(text)}});
}

}  // namespace lumivex::gtk
