#include "core/native_commands.h"

#include <exception>
#include <type_traits>

#include "core/command_args.h"
#include "core/file_ops.h"

namespace lumivex {
namespace {

// Null on success for the writing commands, the text for a read.
Result<nlohmann::json> run(const FileCommand& command) {
  return std::visit(
      [](const auto& args) -> Result<nlohmann::json> {
        using Args = std::decay_t<decltype(args)>;
        Status status = ok_status();
        if constexpr (std::is_same_v<Args, SaveTextFileArgs>) {
          auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(args.content.data()),
                                 args.content.size());
          status = save_bytes_to_path(args.path, bytes);
        } else if constexpr (std::is_same_v<Args, SaveBinaryFileArgs>) {
          status = save_bytes_to_path(args.path, args.data);
        } else if constexpr (std::is_same_v<Args, WriteBinaryFileChunkArgs>) {
          status = args.append ? append_bytes_to_path(args.path, args.data)
                               : save_bytes_to_path(args.path, args.data);
        } else {
          auto text = read_text_from_path(args.path);
          if (!text) return Error{text.error()};
          return nlohmann::json(std::move(text).value());
        }
        if (!status) return Error{status.error()};
        return nlohmann::json(nullptr);
      },
      command);
}

void answer(CommandCall& call, Result<nlohmann::json> result) {
  if (result) {
    if (call.resolve) call.resolve(std::move(result).value());
  } else if (call.reject) {
    call.reject(result.error());
  }
}

}  // namespace

bool handle_native_command(CommandCall& call) {
  if (!is_file_command(call.command)) return false;
  // Callers sit behind C callbacks: nothing may escape from here.
  try {
    auto decoded = decode_file_command(call.command, std::move(call.args));
    if (!decoded) {
      answer(call, Error{decoded.error()});
    } else {
      answer(call, run(decoded.value()));
    }
  } catch (const std::exception& e) {
    answer(call, Error{std::string("command ") + call.command + " failed: " + e.what()});
  }
  return true;
}

}  // namespace lumivex
