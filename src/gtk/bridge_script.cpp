#include "gtk/bridge_script.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <nlohmann/json.hpp>

#include "core/app_config.h"

namespace lumivex::gtk {

namespace {

constexpr std::string_view kBytesKey = "__lumivexBytes";

// A command without byte arrays is posted as its JSON text. One with byte arrays is sent as the
// body of a POST to the application-local invoke address, the arrays as raw bytes after the text:
// the script message would carry them as text, which costs WebKit several times more to pass.
// The POST carries this run's token, which only this closure holds: the shell reads the body of
// no other request (WebKit crashes reading a body made of a Blob, which the bridge never sends).
// Body: little-endian 32-bit text length, array count and array lengths, then the text (UTF-8)
// and the arrays. The answer comes back as an envelope so that an error reaches the page as its
// bare text (a rejected reply would arrive as an Error object).
constexpr std::string_view kBridgeBody = R"js(
  const handler = window.webkit.messageHandlers.lumivex;
  const send = window.fetch.bind(window);
  const { assign, create } = Object;
  // Whatever the page later does to its globals, the body is a real byte array (never a Blob).
  const Bytes = Uint8Array;
  const View = DataView;
  const encoder = new TextEncoder();
  // JSON.stringify writes a lone surrogate as an escape ("\ud800") that a strict JSON parser
  // refuses, which failed the whole command: each becomes U+FFFD, as TextEncoder makes one. An
  // escaped backslash is matched whole, so the text "\\ud800" stays as it is.
  const loneSurrogate = /\\\\|\\u[dD][89a-fA-F][0-9a-fA-F]{2}/g;
  const wellFormed = (text) =>
    text.replace(loneSurrogate, (found) => (found.length === 2 ? found : '\\ufffd'));
  const framed = (message, bytes) => {
    const text = encoder.encode(message);
    const head = 4 * (2 + bytes.length);
    let size = head + text.length;
    for (const array of bytes) size += array.length;
    const body = new Bytes(size);
    const view = new View(body.buffer);
    view.setUint32(0, text.length, true);
    view.setUint32(4, bytes.length, true);
    bytes.forEach((array, i) => view.setUint32(8 + 4 * i, array.length, true));
    body.set(text, head);
    let offset = head + text.length;
    for (const array of bytes) {
      body.set(array, offset);
      offset += array.length;
    }
    return body;
  };
  // Null prototypes, and functions taken before any page script runs: nothing the page changes
  // later sees the token.
  const post = (body) => {
    const headers = create(null);
    headers[invokeHeader] = invokeToken;
    return assign(create(null), { method: 'POST', body, headers, cache: 'no-store' });
  };
  const invoke = (cmd, args = {}, options = {}) => {
    const bytes = [];
    const encode = (key, value) => {
      if (!(value instanceof Bytes)) return value;
      bytes.push(value);
      return { __lumivexBytes: bytes.length - 1 };
    };
    let message;
    let body;
    try {
      message = wellFormed(JSON.stringify({ cmd, args, options }, encode));
      if (bytes.length > 0) body = framed(message, bytes);
    } catch (err) {
      return Promise.reject(String(err));
    }
    const reply =
      body === undefined
        ? handler.postMessage(message)
        : send(invokeAddress, post(body)).then((response) => response.text());
    return reply.then(
      (text) => {
        const answer = JSON.parse(text);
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

std::string bridge_script(std::string_view window_label, std::string_view invoke_token) {
  std::string script = "(() => {\n  const label = ";
  script += dump(std::string(window_label));
  script += ";\n  const invokeHeader = ";
  script += dump(std::string(kInvokeHeader));
  script += ";\n  const invokeToken = ";
  script += dump(std::string(invoke_token));
  script += ";\n  const invokeAddress = ";
  script += dump(std::string(kLocalOrigin) + std::string(kInvokePath));
  script += ";";
  script += kBridgeBody;
  return script;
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

std::string new_invoke_token() {
  std::array<std::uint8_t, 16> random{};
  std::size_t got = 0;
  while (got < random.size()) {
    const ssize_t n = getrandom(random.data() + got, random.size() - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      // Without a token no POSTed command is taken; the bridge then fails its byte commands.
      return {};
    }
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (std::uint8_t byte : random) {
    token.push_back(kHex[byte >> 4]);
    token.push_back(kHex[byte & 15]);
  }
  return token;
}

namespace {

std::uint32_t read_u32(std::span<const std::uint8_t> body, std::size_t at) {
  return static_cast<std::uint32_t>(body[at]) | static_cast<std::uint32_t>(body[at + 1]) << 8 |
         static_cast<std::uint32_t>(body[at + 2]) << 16 |
         static_cast<std::uint32_t>(body[at + 3]) << 24;
}

}  // namespace

Result<CommandMessage> parse_posted_body(std::span<const std::uint8_t> body) {
  if (body.size() < 8) return invalid_message();
  const std::uint32_t text_size = read_u32(body, 0);
  const std::uint32_t count = read_u32(body, 4);
  if (count > kMaxByteArrays) return invalid_message();
  std::size_t at = 8 + 4 * std::size_t{count};
  if (body.size() < at) return invalid_message();
  std::vector<std::size_t> sizes;
  std::size_t rest = body.size() - at;
  for (std::uint32_t i = 0; i < count; ++i) sizes.push_back(read_u32(body, 8 + 4 * i));
  // Every length must fit in what is left: the sum of 32-bit lengths cannot wrap a 64-bit size.
  std::size_t total = text_size;
  for (std::size_t size : sizes) total += size;
  if (total != rest) return invalid_message();

  const auto* text = reinterpret_cast<const char*>(body.data() + at);
  std::string_view message(text, text_size);
  at += text_size;
  std::vector<std::vector<std::uint8_t>> bytes;
  bytes.reserve(count);
  for (std::size_t size : sizes) {
    bytes.emplace_back(body.begin() + static_cast<std::ptrdiff_t>(at),
                       body.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  return parse_command_message(message, std::move(bytes));
}

std::string ok_envelope(const std::string& value_json) { return "{\"ok\":" + value_json + "}"; }

std::string error_envelope(std::string_view text) {
  return dump(nlohmann::json{{"error", std::string(text)}});
}

}  // namespace lumivex::gtk
