#pragma once

// The format of a record of an in-place save (see kept_copy.h): its head, its layout, its name.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/file_identity.h"

namespace lumivex {

// What a record's head says: whose it is and where that file was saved.
struct RecordHead {
  FileIdentity id;
  std::string path;
  off_t old_size = 0;
  off_t new_size = 0;
};

// Where the parts of a record lie in it.
struct RecordLayout {
  off_t old_at = 0;
  off_t new_at = 0;
  off_t end = 0;  // where the trailer begins
};

RecordLayout layout_of(const RecordHead& head);

// The head of a record of exactly `length` bytes, when its sizes add up to that length.
std::optional<RecordHead> read_head(int fd, off_t length);

// What every form of record keeps after its header: the path, then the old and the new bytes.
struct RecordParts {
  std::string path;
  off_t old_size = 0;
  off_t new_size = 0;
};

// Reads the header of a record of exactly `length` bytes into `header` and, when it begins with
// `magic` and the old, new and path sizes it holds one after another at `sizes_at` add up to that
// length with the trailer, the path after it.
std::optional<RecordParts> read_parts(int fd, off_t length, std::span<std::uint8_t> header,
                                      std::string_view magic, std::size_t sizes_at);

// A number as records keep it: eight bytes, the lowest first.
std::uint64_t u64_at(const std::uint8_t* at);

// The trailer that closes a record: the checksum over everything before it, and an end mark.
using RecordTrailer = std::array<std::uint8_t, 16>;
bool closes_record(const RecordTrailer& trailer, std::uint64_t checksum);

std::optional<FileKey> key_in_record_name(std::string_view name);

}  // namespace lumivex
