#include "core/native_commands.h"

#include <algorithm>
#include <exception>
#include <type_traits>

#include "core/command_args.h"
#include "core/file_ops.h"
#include "core/kept_copy.h"

namespace lumivex {
namespace {

// At most this many saves in pieces stay open; a new one drops the one whose last piece is oldest.
constexpr std::size_t kMaxOpenSaves = 8;

void keep_open(ChunkedSaves& saves, const std::string& path, FileSave save) {
  if (saves.open.size() >= kMaxOpenSaves) {
    auto oldest = std::min_element(
        saves.open.begin(), saves.open.end(),
        [](const auto& a, const auto& b) { return a.second.last_piece < b.second.last_piece; });
    saves.open.erase(oldest);
  }
  saves.open.emplace(path, OpenSave{std::move(save), ++saves.pieces});
}

// A piece of a save that says whether it is the last: the pieces go to one FileSave, which
// replaces the target only with the last piece. A failed piece drops its save.
Status write_piece(ChunkedSaves& saves, const WriteBinaryFileChunkArgs& args,
                   const SaveRecords& records) {
  auto found = saves.open.find(args.path);
  if (!args.append) {
    if (found != saves.open.end()) saves.open.erase(found);
    Result<FileSave> begun = FileSave::begin(args.path, records);
    if (!begun) return Error{begun.error()};
    if (int err = begun.value().add(args.data); err != 0) {
      return Error{"write failed: " + os_message(err)};
    }
    if (*args.last) return begun.value().finish();
    keep_open(saves, args.path, std::move(begun).value());
    return ok_status();
  }
  if (found == saves.open.end()) {
    return Error{"open append failed: no save of this file is under way"};
  }
  FileSave save = std::move(found->second.save);
  saves.open.erase(found);
  if (int err = save.add(args.data); err != 0) {
    return Error{"append write failed: " + os_message(err)};
  }
  if (*args.last) return save.finish();
  keep_open(saves, args.path, std::move(save));
  return ok_status();
}

Result<nlohmann::json> read_text(const std::string& path, const SaveRecords& records) {
  // Torn text is never answered as if it were the file.
  if (Status settled = settle_killed_save_of(path, records); !settled) {
    return Error{settled.error()};
  }
  auto text = read_text_from_path(path);
  if (!text) return Error{text.error()};
  return nlohmann::json(std::move(text).value());
}

// Null on success for the writing commands, the text for a read.
Result<nlohmann::json> run(const FileCommand& command, ChunkedSaves& saves,
                           const SaveRecords& records) {
  return std::visit(
      [&saves, &records](const auto& args) -> Result<nlohmann::json> {
        using Args = std::decay_t<decltype(args)>;
        Status status = ok_status();
        if constexpr (std::is_same_v<Args, SaveTextFileArgs>) {
          auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(args.content.data()),
                                 args.content.size());
          status = save_bytes_to_path(args.path, bytes, records);
        } else if constexpr (std::is_same_v<Args, SaveBinaryFileArgs>) {
          status = save_bytes_to_path(args.path, args.data, records);
        } else if constexpr (std::is_same_v<Args, WriteBinaryFileChunkArgs>) {
          if (args.last) {
            status = write_piece(saves, args, records);
          } else {
            // Without `last` a piece goes straight to the target, as the page once sent them.
            status = args.append ? append_bytes_to_path(args.path, args.data)
                                 : save_bytes_to_path(args.path, args.data, records);
          }
        } else {
          return read_text(args.path, records);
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

Status save_bytes_to_path(const std::string& path, std::span<const std::uint8_t> bytes,
                          const SaveRecords& records) {
  Result<FileSave> save = FileSave::begin(path, records);
  if (!save) return Error{save.error()};
  if (save.value().in_place()) return write_in_place(path, bytes, records);
  if (int err = save.value().add(bytes); err != 0) return Error{"write failed: " + os_message(err)};
  return save.value().finish();
}

bool handle_native_command(CommandCall& call, FileCommandState& state) {
  if (!is_file_command(call.command)) return false;
  // Callers sit behind C callbacks: nothing may escape from here.
  try {
    auto decoded = decode_file_command(call.command, std::move(call.args));
    if (!decoded) {
      answer(call, Error{decoded.error()});
    } else {
      answer(call, run(decoded.value(), state.saves, state.records));
    }
  } catch (const std::exception& e) {
    answer(call, Error{std::string("command ") + call.command + " failed: " + e.what()});
  }
  return true;
}

}  // namespace lumivex
