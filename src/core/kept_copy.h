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

// Which file a kept copy belongs to: the inode and its birth time, which tells a file apart from
// a later one given the same inode number.
struct FileIdentity {
  std::uint64_t inode = 0;
  std::uint64_t birth = 0;  // nanoseconds; 0 where the file system keeps none
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identity_of(int fd);

// ".lumivex-nivo-keep-{inode}-{birth}.tmp", beside the file.
std::string kept_copy_name(const FileIdentity& id);
std::optional<FileIdentity> identity_in_kept_name(std::string_view name);

// A save that writes a file in place first keeps a record of it beside the file: the file's
// identity, its old bytes and the new ones, closed by a checksum over all of it. Writes that
// record into `fd`, a new empty file; 0 or the errno of the failure.
int write_kept_record(int fd, const FileIdentity& id, const ByteSource& old_bytes,
                      const ByteSource& new_bytes);

// The old bytes in a record written by `write_kept_record`.
ByteSource old_bytes_in_record(int fd, off_t old_size);

// Puts right what a save killed while writing in place left, from the record `name` in the
// folder `dir`, then removes the record. The record is used only when it is complete and of ours,
// and only over a file that still holds what that save left: its new bytes up to some point and
// its old bytes after it. Such a file is given the rest of the new bytes. A file that holds the
// old or the new bytes whole, or anything else (an edit made since, a file that took the inode),
// is left as it is. A record whose save is under way (locked) is left alone; one that cannot be
// used is removed, but one whose file could not be put right stays for a later try.
// `open_file` opens the file with that identity for reading and writing: invalid with errno
// ENOENT where it is gone.
void settle_kept_record(int dir, const std::string& name,
                        const std::function<Fd(const FileIdentity&)>& open_file);

}  // namespace lumivex
