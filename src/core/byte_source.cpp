/*
 * Reads and copies ByteSource contents, which are either held in memory (fd below 0) or a range of
 * an open file. File bytes are read in pieces of at most 1 MiB with pread at absolute offsets, so
 * the descriptor's file position is never moved. copy_into tries the kernel's copy_file_range
 * first, and falls back to those pieces written with pwrite_all.
 */
#include "core/byte_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/file_ops.h"

namespace lumivex {
namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;

}  // namespace

ByteSource part_of(const ByteSource& source, off_t from, off_t length) {
  // For memory, from and length index the held span and must lie inside it.
  if (source.fd < 0) {
    return from_memory(
        source.bytes.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(length)));
  }
  return from_file(source.fd, length, source.offset + from);
}

int for_each_piece(const ByteSource& source,
                   const std::function<int(std::span<const std::uint8_t>)>& take) {
  if (source.fd < 0) {
    for (std::size_t at = 0; at < source.bytes.size(); at += kPiece) {
      if (int err = take(source.bytes.subspan(at, std::min(kPiece, source.bytes.size() - at)));
          err != 0) {
        return err;
      }
    }
    return 0;
  }
  // The buffer is at least 1 byte even for an empty file: a 300-byte source gets 300 bytes, a 5
  // MiB one gets 1 MiB.
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::clamp<off_t>(source.size, 1, static_cast<off_t>(kPiece))));
  for (off_t at = 0; at < source.size;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<off_t>(source.size - at, static_cast<off_t>(kPiece)));
    const ssize_t n = ::pread(source.fd, buffer.data(), want, source.offset + at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A zero read before size is reached means the file is shorter than claimed; EIO ends what
    // would otherwise loop forever.
    if (n == 0) return EIO;
    if (int err = take(std::span(buffer.data(), static_cast<std::size_t>(n))); err != 0) {
      return err;
    }
    at += n;
  }
  return 0;
}

int copy_into(int to, off_t at, const ByteSource& from) {
  if (from.fd < 0) return pwrite_all(to, from.bytes, at);
  off_t done = 0;
  while (done < from.size) {
    loff_t in = from.offset + done;
    loff_t out = at + done;
    const ssize_t n =
        ::copy_file_range(from.fd, &in, to, &out, static_cast<std::size_t>(from.size - done), 0);
    if (n > 0) {
      done += n;
      continue;
    }
    if (n == 0) return EIO;
    if (errno == EINTR) continue;
    // These errors mean the kernel copy is unusable for this pair of files (for example across
    // file systems); the fallback is taken only if nothing was copied yet.
    if (done == 0 &&
        (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
      break;
    }
    return errno;
  }
  // Either every byte was copied, and the range below is empty, or nothing was, and all bytes go
  // through pread and pwrite_all.
  off_t written = done;
  return for_each_piece(part_of(from, done, from.size - done),
                        [&](std::span<const std::uint8_t> piece) {
                          const int err = pwrite_all(to, piece, at + written);
                          written += static_cast<off_t>(piece.size());
                          return err;
                        });
}

}  // namespace lumivex
