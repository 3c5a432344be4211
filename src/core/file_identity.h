#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace lumivex {

// What names a file whatever path reaches it: the file system's own id (statfs's f_fsid, which
// comes from the volume and stays when a disk is attached again as another device), the inode and
// the birth time, which tells a file apart from a later one given the same inode number.
struct FileKey {
  std::uint64_t volume = 0;  // the device number where the file system gives no id of its own
  std::uint64_t inode = 0;
  std::uint64_t birth = 0;  // nanoseconds; 0 where the file system keeps none
  bool operator==(const FileKey&) const = default;
};

// A file's key with what further tells it apart: its owner, and the inode's generation, which
// changes whenever the inode is given to a new file, where the file system keeps one.
struct FileIdentity {
  FileKey key;
  uid_t owner = 0;
  std::uint32_t generation = 0;
  bool has_generation = false;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identity_of(int fd);

// The key of the regular file `path` names, links followed, looked at without opening it;
// nothing for anything else (missing, a folder, a FIFO, a device).
std::optional<FileKey> key_of_regular_file(const std::string& path);

// Whether a later file given the same inode would look another: by its birth time or generation.
bool told_apart(const FileIdentity& id);

// Whether `now` is certainly not the file `was` names: the same inode, given to another file since.
bool inode_reused(const FileIdentity& was, const FileIdentity& now);

}  // namespace lumivex
