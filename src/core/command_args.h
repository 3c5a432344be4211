#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"

namespace lumivex {

struct SaveTextFileArgs {
  std::string path;
  std::string content;
};

struct SaveBinaryFileArgs {
  std::string path;
  std::vector<std::uint8_t> data;
};

struct WriteBinaryFileChunkArgs {
  std::string path;
  std::vector<std::uint8_t> data;
  bool append = false;
  // Absent: the piece goes straight to the target. Present: see ChunkedSaves.
  std::optional<bool> last;
};

struct ReadTextFileArgs {
  std::string path;
};

using FileCommand =
    std::variant<SaveTextFileArgs, SaveBinaryFileArgs, WriteBinaryFileChunkArgs, ReadTextFileArgs>;

// Whether `name` is one of the four file commands (compared exactly).
bool is_file_command(std::string_view name);

// Decodes the arguments of a file command key by key, in the command's order; the first missing
// or mistyped key gives an error naming the key and the command. Byte arrays come as binary
// values or as arrays of numbers 0 to 255. Touches no file.
Result<FileCommand> decode_file_command(std::string_view name, nlohmann::json args);

}  // namespace lumivex
