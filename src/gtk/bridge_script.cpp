#include "gtk/bridge_script.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <istream>
#include <nlohmann/json.hpp>
#include <streambuf>
#include <string>

#include "core/app_config.h"

namespace lumivex::gtk {

namespace {

constexpr std::string_view kBytesKey = "__lumivexBytes";

// A small command without byte arrays is posted as its JSON text. One with byte arrays, or whose
// text is large, is sent as the body of a POST to the application-local invoke address, the
// arrays as raw bytes after the text: a script message costs WebKit several copies of its text
// before the shell sees any of it, and the shell would carry arrays in it as text. The shell
// reads a body once, and refuses a text nested past the limit as it reads.
// The POST carries this run's token, which only this closure holds: the shell reads the body of
// no other request (WebKit crashes reading a body made of a Blob, which the bridge never sends).
// Body: little-endian 32-bit text length, array count and array lengths, then the text (UTF-8)
// and the arrays. The answer comes back as an envelope so that an error reaches the page as its
// bare text. A read is posted too, whatever its size: the text it answers comes back as its
// bytes, which costs the shell their size once, where an envelope escapes it (six times the size
// of a text of control characters).
constexpr std::string_view kBridgeBody = R"js(
  const handler = window.webkit.messageHandlers.lumivex;
  const send = window.fetch.bind(window);
  const { assign, create } = Object;
  // Whatever the page later does to its globals, the body is a real byte array (never a Blob).
  const Bytes = Uint8Array;
  const View = DataView;
  const encoder = new TextEncoder();
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  const decode = decoder.decode.bind(decoder);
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
  // A text answer comes as its UTF-8 bytes, any other as an envelope's text.
  const posted = (response) =>
    (response.headers.get('Content-Type') ?? '').startsWith('text/plain')
      ? response.arrayBuffer().then((buffer) => ({ ok: decode(buffer) }))
      : response.text();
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
      if (bytes.length > 0 || message.length > largeMessage || cmd === 'read_text_file') {
        body = framed(message, bytes);
      }
    } catch (err) {
      return Promise.reject(String(err));
    }
    // A posted message's envelope comes back as the text of its reply's rejection: the shell
    // answers that way so that it builds no script value of its own.
    const reply =
      body === undefined
        ? handler.postMessage(message).then(
            () => {
              throw 'invalid reply';
            },
            (err) => String(err?.message ?? err),
          )
        : send(invokeAddress, post(body)).then(posted);
    return reply.then(
      (text) => {
        if (typeof text !== 'string') return text.ok;
        let answer;
        try {
          answer = JSON.parse(text);
        } catch {
          throw text;
        }
        if (answer === null || typeof answer !== 'object') throw text;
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
  script += ";\n  const largeMessage = ";
  script += std::to_string(kLargeMessageLength);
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

bool scan_nesting(NestingScan& scan, std::string_view piece) {
  for (const char c : piece) {
    if (scan.in_string) {
      if (scan.escaped) {
        scan.escaped = false;
      } else if (c == '\\') {
        scan.escaped = true;
      } else if (c == '"') {
        scan.in_string = false;
      }
    } else if (c == '"') {
      scan.in_string = true;
    } else if (c == '[' || c == '{') {
      if (++scan.depth > kMaxMessageDepth) return false;
    } else if (c == ']' || c == '}') {
      if (--scan.depth < 0) return false;
    }
  }
  return true;
}

namespace {

Result<CommandMessage> command_of(nlohmann::json message,
                                  std::vector<std::vector<std::uint8_t>> bytes) {
  if (!message.is_object()) return invalid_message();
  auto command = message.find("cmd");
  if (command == message.end() || !command->is_string()) return invalid_message();
  nlohmann::json args = nlohmann::json::object();
  if (auto found = message.find("args"); found != message.end()) args = std::move(*found);
  std::vector<bool> used(bytes.size(), false);
  if (!place_bytes(args, bytes, used, 1)) return invalid_message();
  return CommandMessage{std::move(command->get_ref<std::string&>()), std::move(args)};
}

}  // namespace

Result<CommandMessage> parse_command_message(std::string_view text,
                                             std::vector<std::vector<std::uint8_t>> bytes) {
  // Copying, printing or walking a value recurses, and the parser's own stack grows with the
  // nesting: a message nested past the limit is refused before it is parsed.
  NestingScan scan;
  if (!scan_nesting(scan, text)) return invalid_message();
  return command_of(nlohmann::json::parse(text, nullptr, false), std::move(bytes));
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

// Fills `into` whole; false when the body ends first or a read fails.
bool read_whole(const BodyReader& read, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const std::optional<std::size_t> got = read(into.data() + done, into.size() - done);
    if (!got || *got == 0 || *got > into.size() - done) return false;
    done += *got;
  }
  return true;
}

// Reads `size` bytes onto the end of `out` in pieces that `take` sees first (false refuses the
// body). Room for all of them is reserved, but memory is touched only as bytes arrive: a body
// that declares more than it holds costs what it holds.
template <typename Bytes, typename Take>
bool read_into(const BodyReader& read, std::size_t size, Bytes& out, Take take) {
  out.reserve(size);
  std::array<std::uint8_t, std::size_t{1} << 16> piece;
  while (out.size() < size) {
    const std::size_t want = std::min(piece.size(), size - out.size());
    if (!read_whole(read, std::span(piece.data(), want))) return false;
    const auto* begin = reinterpret_cast<const char*>(piece.data());
    if (!take(std::string_view(begin, want))) return false;
    out.insert(out.end(), piece.data(), piece.data() + want);
  }
  return true;
}

// A body's text as the parser reads it, piece by piece from the body: never held whole. Each
// piece is scanned before the parser sees it, and a text nested past the limit ends there.
class BodyText : public std::streambuf {
 public:
  BodyText(const BodyReader& read, std::size_t size) : read_(read), left_(size) {}

  // Whether the whole text came and none of it was refused.
  bool whole() const { return left_ == 0 && !refused_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (left_ == 0 || refused_) return traits_type::eof();
    const std::size_t want = std::min(piece_.size(), left_);
    if (!read_whole(read_, std::span(reinterpret_cast<std::uint8_t*>(piece_.data()), want)) ||
        !scan_nesting(scan_, std::string_view(piece_.data(), want))) {
      refused_ = true;
      return traits_type::eof();
    }
    left_ -= want;
    setg(piece_.data(), piece_.data(), piece_.data() + want);
    return traits_type::to_int_type(piece_[0]);
  }

 private:
  const BodyReader& read_;
  std::size_t left_;
  bool refused_ = false;
  NestingScan scan_;
  std::array<char, std::size_t{1} << 16> piece_{};
};

}  // namespace

Result<CommandMessage> read_framed_body(const BodyReader& read, std::size_t max_size) {
  std::array<std::uint8_t, 8> head{};
  if (!read_whole(read, head)) return invalid_message();
  const std::uint32_t text_size = read_u32(head, 0);
  const std::uint32_t count = read_u32(head, 4);
  if (count > kMaxByteArrays) return invalid_message();
  std::vector<std::uint8_t> lengths(4 * std::size_t{count});
  if (!read_whole(read, lengths)) return invalid_message();
  // The sum of at most 17 lengths of 32 bits cannot wrap a 64-bit size.
  std::size_t total = head.size() + lengths.size() + text_size;
  std::vector<std::size_t> sizes;
  for (std::uint32_t i = 0; i < count; ++i) {
    sizes.push_back(read_u32(lengths, 4 * std::size_t{i}));
    total += sizes.back();
  }
  if (total > max_size) return invalid_message();

  // Parsed as it is read: the text is never held beside its parsed value. A text that ended
  // early (or was refused) fails even where what came parses.
  BodyText text(read, text_size);
  std::istream text_stream(&text);
  nlohmann::json message = nlohmann::json::parse(text_stream, nullptr, false);
  if (!text.whole()) return invalid_message();
  std::vector<std::vector<std::uint8_t>> bytes(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!read_into(read, sizes[i], bytes[i], [](std::string_view) { return true; })) {
      return invalid_message();
    }
  }
  std::uint8_t more = 0;
  const std::optional<std::size_t> after = read(&more, 1);
  if (!after || *after != 0) return invalid_message();
  return command_of(std::move(message), std::move(bytes));
}

Result<CommandMessage> parse_posted_body(std::span<const std::uint8_t> body) {
  std::size_t at = 0;
  return read_framed_body(
      [&](std::uint8_t* into, std::size_t size) -> std::optional<std::size_t> {
        const std::size_t n = std::min(size, body.size() - at);
        std::copy_n(body.data() + at, n, into);
        at += n;
        return n;
      },
      body.size());
}

std::string ok_envelope(const std::string& value_json) { return "{\"ok\":" + value_json + "}"; }

std::string error_envelope(std::string_view text) {
  return dump(nlohmann::json{{"error", std::string(text)}});
}

}  // namespace lumivex::gtk
