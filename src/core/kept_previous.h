#pragma once

// The records of in-place saves as the version before this one kept them (see kept_copy.h):
// named "{device}-{inode}-{birth}.keep" by the device number, which changes when a disk is
// attached again, and holding no owner and no generation. They are only read, to be taken over
// into the current form.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_identity.h"

namespace lumivex {

struct PreviousKey {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t birth = 0;  // nanoseconds; 0 where the file system keeps none
  bool operator==(const PreviousKey&) const = default;
};

struct PreviousHead {
  PreviousKey key;
  std::string path;
  off_t old_size = 0;
  off_t new_size = 0;
};

// Nothing for a name of the current form.
std::optional<PreviousKey> key_in_previous_name(std::string_view name);
std::string previous_record_name(const PreviousKey& key);

// The key of the regular file `fd` is open on, or `path` names (links followed, not opened).
std::optional<PreviousKey> previous_key_of(int fd);
std::optional<PreviousKey> previous_key_of_regular_file(const std::string& path);

// The head of a record of exactly `length` bytes, when its sizes add up to that length.
std::optional<PreviousHead> read_previous_head(int fd, off_t length);

// Writes the record `from` in the current form, for the file `id`, into `to`, a new empty file,
// when it is whole: 0, EBADMSG where its checksum does not close it, or the errno of the failure.
int rewrite_previous_record(int from, const PreviousHead& head, const FileIdentity& id, int to);

}  // namespace lumivex
