#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace lumivex::gtk {

// Name of the script message handler the page's call bridge posts to.
inline constexpr std::string_view kMessageHandlerName = "lumivex";

// The page-side call bridge, run at document start: `window.__lumivexBridge` with the window's
// label and `invoke(cmd, args, options)`, whose promise resolves with the command's answer or
// rejects with its error text. It posts {message: JSON text, bytes: [Base64 text, ...]}: every
// Uint8Array of the arguments travels in `bytes`, marked in the text by {"__lumivexBytes": i}.
std::string bridge_script(std::string_view window_label);

// Deeper nesting than any command's arguments need is refused: "invalid command message".
inline constexpr int kMaxMessageDepth = 16;

// One message the bridge posts, parsed: {"cmd": text, "args": object, "options": object}.
// Each byte-array mark in `args` has become a binary value holding its bytes.
struct CommandMessage {
  std::string command;
  nlohmann::json args;
};

// Parses the text once; no step copies the arguments or recurses deeper than the limit.
Result<CommandMessage> parse_command_message(std::string_view text,
                                             std::vector<std::vector<std::uint8_t>> bytes = {});

// Strict Base64 (padded, no white space): the bytes, or nothing for any other text.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

// The reply the bridge unwraps: {"ok": value} or {"error": text}.
std::string ok_envelope(const std::string& value_json);
std::string error_envelope(std::string_view text);

}  // namespace lumivex::gtk
