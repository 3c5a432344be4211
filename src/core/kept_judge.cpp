#include "core/kept_judge.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>
#include <vector>

#include "core/byte_source.h"
#include "core/checksum.h"
#include "core/file_ops.h"

namespace lumivex {
namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;

// Where the file differs from one part of the record, counted from the part's start: the first
// and the last place, -1 where it does not; only over what the file holds.
struct Differences {
  off_t first = -1;
  off_t last = -1;
};

// Compares the piece of the record read at `at` with the file, over the part of the record
// [part_at, part_at + part_size) the piece holds; 0 or the errno of a failed read.
int compare_part(std::span<const std::uint8_t> piece, off_t at, off_t part_at, off_t part_size,
                 int file, off_t file_size, std::vector<std::uint8_t>& theirs, Differences& found) {
  const off_t from = std::max(at, part_at);
  const off_t to =
      std::min({at + static_cast<off_t>(piece.size()), part_at + part_size, part_at + file_size});
  if (from >= to) return 0;
  const auto n = static_cast<std::size_t>(to - from);
  if (int err = pread_all(file, std::span(theirs.data(), n), from - part_at); err != 0) return err;
  const std::uint8_t* ours = piece.data() + (from - at);
  for (std::size_t i = 0; i < n; ++i) {
    if (ours[i] == theirs[i]) continue;
    const off_t place = from - part_at + static_cast<off_t>(i);
    if (found.first < 0) found.first = place;
    found.last = place;
  }
  return 0;
}

// A file of another length cannot be what the save of this record left.
bool length_fits(const RecordHead& head, off_t length) {
  return length == head.new_size ||
         (length >= head.old_size && length <= std::max(head.old_size, head.new_size));
}

}  // namespace

std::optional<Holding> judge(int record, const RecordHead& head, int file, off_t file_size) {
  // A length the save could not have left needs no look at the bytes.
  if (!length_fits(head, file_size)) return Holding{};
  const RecordLayout layout = layout_of(head);
  std::vector<std::uint8_t> piece(kPiece);
  std::vector<std::uint8_t> theirs(kPiece);
  Checksum sum;
  Differences from_old;
  Differences from_new;
  for (off_t at = 0; at < layout.end;) {
    const auto n = static_cast<std::size_t>(std::min<off_t>(layout.end - at, kPiece));
    const std::span<std::uint8_t> read(piece.data(), n);
    if (pread_all(record, read, at) != 0) return std::nullopt;
    sum.add(read);
    if (compare_part(read, at, layout.old_at, head.old_size, file, file_size, theirs, from_old) !=
            0 ||
        compare_part(read, at, layout.new_at, head.new_size, file, file_size, theirs, from_new) !=
            0) {
      return Holding{};
    }
    at += static_cast<off_t>(n);
  }
  RecordTrailer trailer{};
  if (pread_all(record, trailer, layout.end) != 0 || !closes_record(trailer, sum.value())) {
    return std::nullopt;
  }
  if (file_size == head.old_size && from_old.first < 0) return Holding{Holding::old_whole};
  if (file_size == head.new_size && from_new.first < 0) return Holding{Holding::new_whole};
  // The save writes its new bytes from the start on and cuts the file to their length last: it
  // leaves new bytes up to some point, then the old ones, and no more than the longer of the two.
  const off_t written = from_new.first >= 0 ? from_new.first : std::min(file_size, head.new_size);
  if (file_size != std::max(head.old_size, written) || from_old.last >= written) return Holding{};
  return Holding{Holding::part_written, written};
}

int finish_writing(int file, int record, const RecordHead& head, off_t written) {
  // Forward from where the save stopped, so that a kill here too leaves a file of the same shape.
  const ByteSource rest =
      from_file(record, head.new_size - written, layout_of(head).new_at + written);
  if (int err = copy_into(file, written, rest); err != 0) return err;
  if (::ftruncate(file, head.new_size) != 0) return errno;
  if (::fsync(file) != 0) return errno;
  return 0;
}

}  // namespace lumivex
