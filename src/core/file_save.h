#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_ops.h"
#include "core/kept_copy.h"
#include "core/result.h"
#include "core/temp_files.h"

namespace lumivex {

// The steps of an in-place write, in order: the record kept, the write begun, every byte written,
// the file cut to length, the file on disk, the record about to be removed.
enum class InPlaceStep { kept, writing, written, cut, synced, dropping };

// For tests that stop a save at each step: called with the step and the file written (-1 for
// `dropping`). Nothing is called when none is set.
using InPlaceStepWatch = void (*)(InPlaceStep step, int fd);
void watch_in_place_steps(InPlaceStepWatch watch);

// One whole-file save under way. The bytes go to a temporary file beside the target that
// replaces it only when the save is finished, so the old file stays whole until then, with the
// old file's mode, group, access-control list and "user." attributes. A symbolic link is followed
// to the file it names (a dangling one to the file it would name), which is replaced the same way:
// the link stays a link. Where a rename would change the file (another owner or group, several
// hard links) or the folder refuses a new file, the bytes are written in place when finished:
// room for them is reserved before the old bytes are touched, and a record of the old and the new
// bytes is kept in the record folder until the new ones are on disk (where that folder cannot be
// had or written, the bytes are written without one). What the target is gets looked at
// again then, since it may have changed meanwhile. A target that is neither a regular file nor
// missing (a FIFO, a socket, a device, or a link to one) is never replaced nor written: "write
// failed: {path} is not a regular file". Dropping an unfinished save removes its temporary file.
// Files are named relative to their folder, so a path near the system's limit saves.
class FileSave {
 public:
  FileSave() = default;
  FileSave(FileSave&& other) noexcept;
  FileSave& operator=(FileSave&& other) noexcept;
  FileSave(const FileSave&) = delete;
  FileSave& operator=(const FileSave&) = delete;
  ~FileSave();

  // The parent-folder step, the removal of stale temporary files of ours in the folder, the
  // settling of the records of the target and of the files saved in its folder, then the
  // temporary file. Errors: "mkdir failed: {}", "write failed: {}". The locks of `records` take
  // the save's temporary file too.
  static Result<FileSave> begin(const std::string& path, const SaveRecords& records);

  bool in_place() const { return temp_.empty(); }
  // 0 or the errno of the failed write.
  int add(std::span<const std::uint8_t> bytes);
  // Replaces the target (or writes it in place); "write failed: {}" on failure.
  Status finish();

 private:
  void discard();

  std::string target_;  // as the page named it
  SaveRecords records_;
  std::string folder_;  // of the file a temporary file replaces
  Fd dir_{-1};          // that folder
  std::string temp_;    // its name there; empty: written in place
  int fd_ = -1;         // the temporary file, locked while the save is under way
  std::vector<std::uint8_t> held_;
};

// Writes every byte into the file (created when missing) in place, as a save does where it cannot
// replace the file; "write failed: {}" on failure, and for anything but a regular file.
Status write_in_place(const std::string& path, std::span<const std::uint8_t> bytes,
                      const SaveRecords& records);

}  // namespace lumivex
