#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/byte_source.h"
#include "core/file_ops.h"

namespace lumivex {

// Where in-place saves keep their records: a folder of the user's own, never the file's folder,
// so that no one else can place a record where the editor would take it for one of its saves.
// Empty: no records are kept.
struct SaveRecords {
  std::string folder;
};

// `{user data folder}/{application}/kept-saves`.
SaveRecords user_save_records(const std::string& application);

// The record folder, made (mode 0700) when `create` says so and it is missing. Invalid where it
// cannot be had, or where it is not one only this user can reach: another owner, a mode that
// lets others in, or no folder at all.
Fd open_record_folder(const SaveRecords& records, bool create);

// Which file a record belongs to: its device, inode and birth time, which tells a file apart
// from a later one given the same inode number.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t birth = 0;  // nanoseconds; 0 where the file system keeps none
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identity_of(int fd);

// The identity of the regular file `path` names, links followed, looked at without opening it;
// nothing for anything else (missing, a folder, a FIFO, a device).
std::optional<FileIdentity> identity_of_regular_file(const std::string& path);

// "{device}-{inode}-{birth}.keep", in the record folder.
std::string kept_record_name(const FileIdentity& id);
std::optional<FileIdentity> identity_in_record_name(std::string_view name);

// A save that writes a file in place first keeps a record of it: the file's identity, the path
// it was saved under, its old bytes and the new ones, closed by a checksum over all of it.
// Writes that record into `fd`, a new empty file; 0 or the errno of the failure.
int write_kept_record(int fd, const FileIdentity& id, const std::string& path,
                      const ByteSource& old_bytes, const ByteSource& new_bytes);

// The old bytes in a record written by `write_kept_record` for `path`.
ByteSource old_bytes_in_record(int fd, const std::string& path, off_t old_size);

// What a record's head says: whose it is and where that file was saved.
struct RecordHead {
  FileIdentity id;
  std::string path;
  off_t old_size = 0;
  off_t new_size = 0;
};

// Where the file of a record was looked for: found, known to be gone (its inode went to another
// file), or not where it was looked for (it may have another name elsewhere).
struct FileToSettle {
  enum Found { file, gone, elsewhere } found = elsewhere;
  Fd fd{-1};
  int read_only = 0;  // 0, or the errno that refused opening the file for writing
};

// Opens the file `path` names for settling a record of `id`, when it still is that file.
FileToSettle open_to_settle(const std::string& path, const FileIdentity& id);

// 0, or the errno that kept a torn file from being finished: it stays incomplete until then.
using Settled = int;

// Puts right what a save killed while writing in place left, from the record `name` in the
// record folder `dir`, then removes the record. The record is read once, never past the length
// its head declares, its checksum taken as it goes, and is used only when it is whole, and only
// over a file that still holds what that save left: its new bytes up to some point and its old
// bytes after it. Such a file is given the rest of the new bytes. A file that holds the old or the
// new bytes whole, or anything else (an edit made since, a file that took the inode), is left as
// it is. A record whose save is under way (locked) is left alone; one that cannot be used, or
// whose file is gone, is removed; one whose file is not found, or could not be put right, stays
// for a later try. `find` opens the file of a record's head.
Settled settle_kept_record(int dir, const std::string& name,
                           const std::function<FileToSettle(const RecordHead&)>& find);

// Calls `each` with the name of every record in the record folder `dir`.
void for_each_record(int dir, const std::function<void(const std::string&)>& each);

// Removes the records nothing has settled for long, or past the number kept: their files have
// not been found under the names they were saved under.
void drop_stale_records(int dir);

}  // namespace lumivex
