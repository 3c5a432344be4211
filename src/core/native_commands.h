#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "core/file_save.h"
#include "core/result.h"

namespace lumivex {

// One call of a page command: its name, its argument object and the two ways to answer it.
// Exactly one of `resolve` and `reject` is called, once, by whoever handles the call.
struct CommandCall {
  std::string command;
  nlohmann::json args;
  std::function<void(nlohmann::json)> resolve;
  std::function<void(std::string)> reject;
};

// A save in pieces under way, and when it last had a piece.
struct OpenSave {
  FileSave save;
  std::uint64_t last_piece = 0;
};

// Saves in pieces that are under way: write_binary_file_chunk with `last` false leaves its file's
// save open here until the piece with `last` true. Kept for the life of the shell.
struct ChunkedSaves {
  std::map<std::string, OpenSave> open;  // by target path
  std::uint64_t pieces = 0;              // pieces taken so far, which orders the saves by use
};

// What the file commands keep between calls, held by the command handler for the life of the
// shell: the saves in pieces under way, and where in-place saves keep their records.
struct FileCommandState {
  ChunkedSaves saves;
  SaveRecords records;
};

// Answers the four file commands (save_text_file, save_binary_file, write_binary_file_chunk,
// read_text_file) and returns true; returns false at once for any other name, leaving the call
// unanswered for the caller to report as unknown. Every command runs and is answered on the
// calling thread before this returns.
bool handle_native_command(CommandCall& call, FileCommandState& state);

// The whole-file write shared by save_text_file and save_binary_file. The bytes go to a temporary
// file beside the target that replaces it only once it is complete on disk, so a failed write
// leaves the previous file as it was (see FileSave for where it writes in place instead).
Status save_bytes_to_path(const std::string& path, std::span<const std::uint8_t> bytes,
                          const SaveRecords& records);

}  // namespace lumivex
