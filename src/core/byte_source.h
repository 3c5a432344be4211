#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <span>

namespace lumivex {

// The bytes a save writes or keeps: held in memory, or `size` bytes of a file from `offset`.
struct ByteSource {
  std::span<const std::uint8_t> bytes;
  int fd = -1;
  off_t offset = 0;
  off_t size = 0;
};

inline ByteSource from_memory(std::span<const std::uint8_t> bytes) {
  return ByteSource{bytes, -1, 0, static_cast<off_t>(bytes.size())};
}

inline ByteSource from_file(int fd, off_t size, off_t offset = 0) {
  return ByteSource{{}, fd, offset, size};
}

// The source's bytes from `from` on, `length` of them.
ByteSource part_of(const ByteSource& source, off_t from, off_t length);

// Writes the source into `to` at `at`, copied by the kernel where it can (a clone where the file
// system shares blocks); 0 or the errno of the failure.
int copy_into(int to, off_t at, const ByteSource& from);

// Hands the source to `take` in pieces, in order; 0 or the errno of a failed read, or what
// `take` answered when it was not 0.
int for_each_piece(const ByteSource& source,
                   const std::function<int(std::span<const std::uint8_t>)>& take);

}  // namespace lumivex
