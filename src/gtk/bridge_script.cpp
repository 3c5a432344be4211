#include "gtk/bridge_script.h"

#include <glib.h>

#include <nlohmann/json.hpp>

namespace lumivex::gtk {

namespace {

constexpr std::string_view kBytesKey = "__lumivexBytes";

// Byte arrays travel beside the JSON text as Base64: as arrays of numbers they cost the shell
// far more to parse, and WebKit posts a typed array as a plain object of numbered keys. The
// answer comes back as an envelope so that an error reaches the page as its bare text (a
// rejected reply would arrive as an Error object).
constexpr std::string_view kBridgeBody = R"js(
  const handler = window.webkit.messageHandlers.lumivex;
  const base64 = (bytes) => {
    if (typeof bytes.toBase64 === 'function') return bytes.toBase64();
    let text = '';
    for (let i = 0; i < bytes.length; i += 32768) {
      text += String.fromCharCode(...bytes.subarray(i, i + 32768));
    }
    return btoa(text);
  };
  const invoke = (cmd, args = {}, options = {}) => {
    const bytes = [];
    const encode = (key, value) => {
      if (!(value instanceof Uint8Array)) return value;
      bytes.push(base64(value));
      return { __lumivexBytes: bytes.length - 1 };
    };
    let message;
    try {
      message = JSON.stringify({ cmd, args, options }, encode);
    } catch (err) {
      return Promise.reject(String(err));
    }
    return handler.postMessage({ message, bytes }).then(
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

namespace {

Error invalid_message() { return Error{"invalid command message"}; }

// Puts each mark's bytes in its place; false for a mark without bytes or used twice.
bool place_bytes(nlohmann::json& value, std::vector<std::vector<std::uint8_t>>& bytes,
                 std::vector<bool>& used, int depth) {
  if (depth > kMaxMessageDepth) return false;
  if (value.is_object()) {
    if (value.size() == 1 && value.begin().key() == kBytesKey) {
      const nlohmann::json& index = value.begin().value();
      if (!index.is_number_unsigned() || index.get<std::size_t>() >= bytes.size()) return false;
      const auto i = index.get<std::size_t>();
      if (used[i]) return false;
      used[i] = true;
      value = nlohmann::json::binary(std::move(bytes[i]));
      return true;
    }
    for (auto& [key, child] : value.items()) {
      if (!place_bytes(child, bytes, used, depth + 1)) return false;
    }
  } else if (value.is_array()) {
    for (nlohmann::json& child : value) {
      if (!place_bytes(child, bytes, used, depth + 1)) return false;
    }
  }
  return true;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

Result<CommandMessage> parse_command_message(std::string_view text,
                                             std::vector<std::vector<std::uint8_t>> bytes) {
  // The parser keeps its own stack, but copying, printing or walking a value recurses: values
  // nested past the limit are dropped while parsing and the message is refused.
  bool too_deep = false;
  nlohmann::json message = nlohmann::json::parse(
      text,
      [&too_deep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if (depth >= kMaxMessageDepth && (event == nlohmann::json::parse_event_t::object_start ||
                                          event == nlohmann::json::parse_event_t::array_start)) {
          too_deep = true;
        }
        return !too_deep;
      },
      false);
  if (too_deep || !message.is_object()) return invalid_message();
  auto command = message.find("cmd");
  if (command == message.end() || !command->is_string()) return invalid_message();
  nlohmann::json args = nlohmann::json::object();
  if (auto found = message.find("args"); found != message.end()) args = std::move(*found);
  std::vector<bool> used(bytes.size(), false);
  if (!place_bytes(args, bytes, used, 1)) return invalid_message();
  return CommandMessage{std::move(command->get_ref<std::string&>()), std::move(args)};
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    if (base64_value(text[i]) < 0) return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  gint state = 0;
  guint save = 0;
  const gsize written = g_base64_decode_step(
      text.data(), text.size(), reinterpret_cast<guchar*>(bytes.data()), &state, &save);
  bytes.resize(written);
  return bytes;
}

std::string ok_envelope(const std::string& value_json) { return "{\"ok\":" + value_json + "}"; }

std::string error_envelope(std::string_view text) {
  return dump(nlohmann::json{{"error", std::string(text)}});
}

}  // namespace lumivex::gtk
