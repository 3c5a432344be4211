/*
 * Decodes the page's file commands from JSON arguments into typed FileCommand values. Field
 * helpers look up one key, check its JSON kind and convert it. On failure they return an Error
 * naming the key, the command and what was found instead. decode_file_command chains these helpers
 * for each command and returns the first failure. Strings and binary bytes are moved out of the
 * arguments; because decode_file_command takes them by value, those moves act on its own copy.
 */
#include "core/command_args.h"

#include <array>
#include <optional>

#include "core/file_names.h"

namespace lumivex {
namespace {

// is_file_command accepts exactly these names, and each of them has a branch in
// decode_file_command; a name listed here without a branch would pass the check and then get
// "unknown command".
constexpr std::array<std::string_view, 4> kFileCommands = {
    "save_text_file", "read_text_file", "write_binary_file_chunk", "save_binary_file"};

// Describes a found value for error texts: numbers show their value ("the integer 300", "the
// number 1.5"), while strings, arrays and objects show only their kind, so their content never
// reaches the message.
std::string kind_of(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "the integer " + value.dump();
    case nlohmann::json::value_t::number_float:
      return "the number " + value.dump();
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::binary:
      return "bytes";
    default:
      return "an unsupported value";
  }
}

Error argument_error(std::string_view command, std::string_view key, const std::string& reason) {
  return Error{"bad argument `" + std::string(key) + "` of command " + std::string(command) + ": " +
               reason};
}

// Looks up `key`; a missing key or a non-object argument gives the missing-key error.
Result<nlohmann::json*> field(std::string_view command, nlohmann::json& args,
                              std::string_view key) {
  if (args.is_object()) {
    auto it = args.find(key);
    if (it != args.end()) return &*it;
  }
  return argument_error(command, key, "the key is missing");
}

// The text is moved out of the arguments, not copied.
Result<std::string> text_field(std::string_view command, nlohmann::json& args,
                               std::string_view key) {
  auto value = field(command, args, key);
  if (!value) return Error{value.error()};
  if (!value.value()->is_string()) {
    return argument_error(command, key, "expected a string, found " + kind_of(*value.value()));
  }
  // get_ref gives the stored string itself, so after the move a later read of the same key would
  // not see the text.
  return std::move(value.value()->get_ref<std::string&>());
}

// A path as the file system needs it: converted from the page's text, NUL refused.
Result<std::string> path_field(std::string_view command, nlohmann::json& args) {
  auto text = text_field(command, args, "path");
  if (!text) return text;
  // The conversion's own failure text becomes the reason, reported under the key "path".
  auto path = path_of_page_text(text.value());
  if (!path) return argument_error(command, "path", path.error());
  // Neither names a file: "" would act on the working folder, "dir/" on a folder.
  if (path.value().empty()) return argument_error(command, "path", "the path is empty");
  if (path.value().back() == '/')
    return argument_error(command, "path", "the path ends in a slash");
  return path;
}

Result<bool> bool_field(std::string_view command, nlohmann::json& args, std::string_view key) {
  auto value = field(command, args, key);
  if (!value) return Error{value.error()};
  if (!value.value()->is_boolean()) {
    return argument_error(command, key, "expected true or false, found " + kind_of(*value.value()));
  }
  return value.value()->get<bool>();
}

// Accepts JSON integers from 0 to 255 whether they are stored signed or unsigned: -1 and 256 give
// nullopt, and so does a float such as 1.0, which is neither integer kind.
std::optional<std::uint8_t> as_byte(const nlohmann::json& element) {
  if (element.is_number_unsigned()) {
    auto v = element.get<std::uint64_t>();
    if (v <= 255) return static_cast<std::uint8_t>(v);
  } else if (element.is_number_integer()) {
    auto v = element.get<std::int64_t>();
    if (v >= 0 && v <= 255) return static_cast<std::uint8_t>(v);
  }
  return std::nullopt;
}

// Bytes as the bridge hands them over (a binary value, taken without a copy) or as an array of
// numbers.
Result<std::vector<std::uint8_t>> bytes_field(std::string_view command, nlohmann::json& args,
                                              std::string_view key) {
  auto value = field(command, args, key);
  if (!value) return Error{value.error()};
  nlohmann::json& array = *value.value();
  // The binary value is cast to its vector base and moved out, taking its buffer without a
  // per-byte copy.
  if (array.is_binary())
    return std::move(static_cast<std::vector<std::uint8_t>&>(array.get_binary()));
  if (!array.is_array()) {
    return argument_error(command, key, "expected an array of bytes, found " + kind_of(array));
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(array.size());
  // The first bad element stops the loop; [1, 300] gives "expected an integer from 0 to 255 at
  // index 1, found the integer 300".
  for (std::size_t i = 0; i < array.size(); ++i) {
    auto byte = as_byte(array[i]);
    if (!byte) {
      return argument_error(command, key,
                            "expected an integer from 0 to 255 at index " + std::to_string(i) +
                                ", found " + kind_of(array[i]));
    }
    bytes.push_back(*byte);
  }
  return bytes;
}

}  // namespace

// A linear scan, run before decoding to tell file commands from the rest.
bool is_file_command(std::string_view name) {
  for (auto known : kFileCommands) {
    if (name == known) return true;
  }
  return false;
}

Result<FileCommand> decode_file_command(std::string_view name, nlohmann::json args) {
  // Keys are decoded in the table's order and the first bad one stops the decoding.
  if (name == "save_text_file") {
    auto path = path_field(name, args);
    if (!path) return Error{path.error()};
    auto content = text_field(name, args, "content");
    if (!content) return Error{content.error()};
    return FileCommand{SaveTextFileArgs{std::move(path).value(), std::move(content).value()}};
  }
  if (name == "save_binary_file") {
    auto path = path_field(name, args);
    if (!path) return Error{path.error()};
    auto data = bytes_field(name, args, "data");
    if (!data) return Error{data.error()};
    return FileCommand{SaveBinaryFileArgs{std::move(path).value(), std::move(data).value()}};
  }
  if (name == "write_binary_file_chunk") {
    auto path = path_field(name, args);
    if (!path) return Error{path.error()};
    auto data = bytes_field(name, args, "data");
    if (!data) return Error{data.error()};
    auto append = bool_field(name, args, "append");
    if (!append) return Error{append.error()};
    // "last" is optional: absent leaves nullopt, but a present non-boolean still fails, so
    // {"last": null} reports "expected true or false, found null".
    std::optional<bool> last;
    if (args.is_object() && args.contains("last")) {
      auto given = bool_field(name, args, "last");
      if (!given) return Error{given.error()};
      last = given.value();
    }
    return FileCommand{WriteBinaryFileChunkArgs{std::move(path).value(), std::move(data).value(),
                                                append.value(), last}};
  }
  if (name == "read_text_file") {
    auto path = path_field(name, args);
    if (!path) return Error{path.error()};
    return FileCommand{ReadTextFileArgs{std::move(path).value()}};
  }
  // Reached by any name outside the four decoded above, including one that is_file_command would
  // refuse.
  return Error{"unknown command " + std::string(name)};
}

}  // namespace lumivex
