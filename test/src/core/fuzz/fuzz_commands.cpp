// Command decoding: any name and any argument text either decode exactly as given or are
// rejected with an argument error, and a rejected call is answered once and runs nothing.

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "core/command_args.h"
#include "core/file_names.h"
#include "core/native_commands.h"

namespace {

const char* const kNames[] = {"save_text_file", "save_binary_file", "write_binary_file_chunk",
                              "read_text_file"};

void check(bool condition) {
  if (!condition) std::abort();
}

void check_bytes(const std::vector<std::uint8_t>& bytes, const nlohmann::json& array) {
  check(array.is_array() && array.size() == bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) check(array[i].get<std::int64_t>() == bytes[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks one of the four names or, past them, takes the name from the input.
  std::string name;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] < 4 * 60) {
    name = kNames[data[0] % 4];
  } else {
    std::size_t cut = text.find('\n');
    name = text.substr(0, cut);
    text = cut == std::string::npos ? "" : text.substr(cut + 1);
  }
  nlohmann::json args = nlohmann::json::parse(text, nullptr, false);
  if (args.is_discarded()) return 0;

  auto decoded = lumivex::decode_file_command(name, args);
  check(decoded.ok() == false || lumivex::is_file_command(name));
  if (decoded.ok()) {
    std::visit(
        [&](const auto& a) {
          auto path = lumivex::path_of_page_text(args.at("path").get<std::string>());
          check(path.ok() && path.value() == a.path);
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, lumivex::SaveTextFileArgs>) {
            check(args.at("content").get<std::string>() == a.content);
          } else if constexpr (std::is_same_v<A, lumivex::SaveBinaryFileArgs>) {
            check_bytes(a.data, args.at("data"));
          } else if constexpr (std::is_same_v<A, lumivex::WriteBinaryFileChunkArgs>) {
            check_bytes(a.data, args.at("data"));
            check(args.at("append").get<bool>() == a.append);
          }
        },
        decoded.value());
    // A valid call would touch the file system: only rejected ones run through the dispatcher.
    return 0;
  }

  int answers = 0;
  bool rejected = false;
  lumivex::CommandCall call{name, args, [&](nlohmann::json) { ++answers; },
                            [&](std::string error) {
                              ++answers;
                              rejected = error.rfind("bad argument `", 0) == 0;
                            }};
  lumivex::FileCommandState state;
  bool handled = lumivex::handle_native_command(call, state);
  check(handled == lumivex::is_file_command(name));
  check(handled ? answers == 1 && rejected : answers == 0);
  return 0;
}
