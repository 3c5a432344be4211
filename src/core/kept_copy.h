#pragma once

// The records of in-place saves, in one place: where they live, their format, how a save makes
// one, and how the file of a killed save is found, put right, and its record pruned.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/byte_source.h"
#include "core/file_identity.h"
#include "core/file_locks.h"
#include "core/file_ops.h"
#include "core/result.h"

namespace lumivex {

// Where in-place saves keep their records: a folder of the user's own, never the file's folder,
// so that no one else can place a record where the editor would take it for one of its saves.
// Empty: no records are kept. `locks` take the records, as the saves' temporary files.
struct SaveRecords {
  std::string folder;
  LockCalls locks = system_lock_calls();
};

// `{user data folder}/{application}/kept-saves`.
SaveRecords user_save_records(const std::string& application);

// "{volume}-{inode}-{birth}.keep" in the record folder, the volume as 16 hexadecimal digits: the
// file's key, so that a read through any of its names finds the record.
std::string kept_record_name(const FileKey& key);
bool is_kept_copy_name(std::string_view name);

// A save that writes a file in place first keeps a record of it: the file's identity, the path
// it was saved under, its old bytes and the new ones, closed by a checksum over all of it.
// Writes that record into `fd`, a new empty file; 0 or the errno of the failure.
int write_kept_record(int fd, const FileIdentity& id, const std::string& path,
                      const ByteSource& old_bytes, const ByteSource& new_bytes);

// The record of a file being written in place, on disk and locked (so that no other save takes
// it for one a killed save left) until the new bytes are.
struct KeptRecord {
  Fd dir{-1};
  std::string name;
  Fd fd{-1};
  ByteSource old_bytes;  // in the record

  // Removes the record, once the file holds its new bytes or its old ones again.
  void drop();
};

// Keeps the record of the file `file` (`size` bytes now) about to be written in place with
// `fresh`, saved under `path`. 0 with the record in `kept`; 0 with none where none can be made for
// want of a record folder, of room or of locks, and the file is written without one; otherwise
// the errno of the step that failed.
int keep_record(const SaveRecords& records, const std::string& path, int file, off_t size,
                const ByteSource& fresh, std::optional<KeptRecord>& kept);

// Puts right what a killed in-place save left in the file at `path` before it is read, found by
// the file's identity whatever name it is reached by. Nothing is opened unless `path` names a
// regular file. A torn file that cannot be finished, because it may not be written, the write
// fails, or its file system cannot tell it from a later file on its inode, is not to be read as
// if whole: "read failed: {path} is incomplete, …".
Status settle_killed_save_of(const std::string& path, const SaveRecords& records);

// Puts right the files of the records whose saved path still names them, each over the file that
// path names now; then prunes (below).
void settle_kept_saves(const SaveRecords& records);

// The same for the records of files saved in `folder` (absolute), as a save there does.
void settle_saves_in_folder(const SaveRecords& records, const std::string& folder);

// A record is settled only over a file that still holds what its save left (its new bytes up to
// some point, its old bytes after it), and it writes only into its own file: the same file
// system, inode, birth time and generation, and the same owner. A record whose file is found
// stays until it is settled; those whose files are not found under their saved names wait for a
// read through another name, a month at most and 64 of them at most. Records the version before
// left (see kept_previous.h) are taken over into the current form where their file is surely
// theirs and the user's own; otherwise they write nothing and are pruned as the current ones.

}  // namespace lumivex
