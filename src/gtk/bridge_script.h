#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace lumivex::gtk {

// Name of the script message handler the page's call bridge posts to.
inline constexpr std::string_view kMessageHandlerName = "lumivex";

// Where the page POSTs commands that carry byte arrays, under the application-local origin, with
// the run's token in this header.
inline constexpr std::string_view kInvokePath = "/__lumivex/invoke";
inline constexpr std::string_view kInvokeHeader = "X-Lumivex-Invoke";

// The content type of a text answered to a POST as its UTF-8 bytes (every other answer is an
// envelope, "application/json").
inline constexpr std::string_view kTextAnswerType = "text/plain;charset=utf-8";

// 32 random hexadecimal digits, or "" when the system gives no random bytes.
std::string new_invoke_token();

// A command text longer than this (in UTF-16 units) goes to the invoke address as a body
// without arrays. Below it a script message answers as fast as a POST or faster; above it a
// script message costs the shell several copies of the text.
inline constexpr std::size_t kLargeMessageLength = std::size_t{1} << 20;

// The page-side call bridge, run at document start: `window.__lumivexBridge` with the window's
// label and `invoke(cmd, args, options)`, whose promise resolves with the command's answer or
// rejects with its error text. A command's JSON text is posted to the message handler; one whose
// arguments hold Uint8Arrays, or whose text is longer than kLargeMessageLength, goes to the
// invoke address instead, each array marked in the text by {"__lumivexBytes": i} and its bytes
// following the text in the body. read_text_file is always posted there: its text comes back as
// its bytes, decoded by the bridge with a leading byte-order mark kept.
std::string bridge_script(std::string_view window_label, std::string_view invoke_token);

// No command takes more byte arrays than this.
inline constexpr std::uint32_t kMaxByteArrays = 16;

// Deeper nesting than any command's arguments need is refused: "invalid command message".
inline constexpr int kMaxMessageDepth = 16;

// One message the bridge posts, parsed: {"cmd": text, "args": object, "options": object}.
// Each byte-array mark in `args` has become a binary value holding its bytes.
struct CommandMessage {
  std::string command;
  nlohmann::json args;
};

// Follows the nesting of a JSON text piece by piece without parsing it; brackets inside strings
// do not count.
struct NestingScan {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
};

// Takes the next piece of the text; false once its nesting has passed kMaxMessageDepth (or it
// closed more than it opened, which no JSON text does).
bool scan_nesting(NestingScan& scan, std::string_view piece);

// Refuses a text nested past the limit in one pass before parsing it (the parser would keep a
// stack entry per bracket), then parses it once; no step copies the arguments or recurses deeper
// than the limit.
Result<CommandMessage> parse_command_message(std::string_view text,
                                             std::vector<std::vector<std::uint8_t>> bytes = {});

// Reads up to `size` bytes of a body into `into`: how many (0 at its end), or nothing when the
// read failed.
using BodyReader = std::function<std::optional<std::size_t>(std::uint8_t* into, std::size_t size)>;

// A POSTed body read once, each part of the size its framing gives, and checked to the last
// byte: its text parsed as it arrives (never held whole) and its byte arrays read straight into
// place. A body declared larger than `max_size` is refused before its text is read, a text nested
// past the limit as soon as its brackets arrive, and memory grows only with the bytes that came.
Result<CommandMessage> read_framed_body(const BodyReader& read, std::size_t max_size);

// A POSTed body held whole in memory, read as above.
Result<CommandMessage> parse_posted_body(std::span<const std::uint8_t> body);

// The reply the bridge unwraps: {"ok": value} or {"error": text}.
std::string ok_envelope(const std::string& value_json);
std::string error_envelope(std::string_view text);

}  // namespace lumivex::gtk
