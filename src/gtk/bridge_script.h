#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/result.h"

namespace lumivex::gtk {

// Name of the script message handler the page's call bridge posts to.
inline constexpr std::string_view kMessageHandlerName = "lumivex";

// The page-side call bridge, run at document start: `window.__lumivexBridge` with the window's
// label and `invoke(cmd, args, options)`, whose promise resolves with the command's answer or
// rejects with its error text.
std::string bridge_script(std::string_view window_label);

// One message the bridge posts, parsed: {"cmd": text, "args": object, "options": object}.
struct CommandMessage {
  std::string command;
  nlohmann::json args;
};

Result<CommandMessage> parse_command_message(std::string_view text);

// The reply the bridge unwraps: {"ok": value} or {"error": text}.
std::string ok_envelope(const std::string& value_json);
std::string error_envelope(std::string_view text);

}  // namespace lumivex::gtk
