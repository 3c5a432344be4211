/*
 * Reads records in the older form and turns them into current ones. The older 64-byte header holds
 * a device number, an inode and a birth time, but no owner or generation. A name is taken only in
 * the exact spelling previous_record_name makes, and never when it is also a current name. Keys of
 * open files or of paths come from statx. read_previous_head reuses read_parts with this form's
 * magic and size offset, and rewrite_previous_record checks the whole record's checksum before
 * handing its path and bytes to write_kept_record under the caller's identity.
 */
#include "core/kept_previous.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "core/byte_source.h"
#include "core/checksum.h"
#include "core/file_ops.h"
#include "core/kept_copy.h"
#include "core/kept_format.h"

namespace lumivex {
namespace {

constexpr std::string_view kRecordSuffix = ".keep";

// Header: magic, device, inode, birth, old size, new size, path size; then the path, the old
// bytes and the new ones. Trailer: checksum, end mark.
constexpr char kMagic[16] = {'l', 'u', 'm', 'i', 'v', 'e', 'x', '-',
                             'k', 'e', 'e', 'p', '-', 'v', '2', '\n'};
// Magic at 0, device at 16, inode at 24, birth at 32, then the three sizes from 40, ending at 64.
constexpr off_t kHeader = 64;
constexpr std::size_t kSizesAt = 40;
constexpr std::size_t kPiece = std::size_t{1} << 20;

// Same rules as the decimal case of the current parser: digits only, no sign, and values past
// 18446744073709551615 refused.
std::optional<std::uint64_t> decimal(std::string_view digits) {
  if (digits.empty() || digits.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Anything but a regular file has no key. Birth stays 0 when statx does not report STATX_BTIME;
// otherwise 5 s and 7 ns give 5000000007.
std::optional<PreviousKey> key_in(const struct statx& sx) {
  if (!S_ISREG(sx.stx_mode)) return std::nullopt;
  PreviousKey key{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino, 0};
  if ((sx.stx_mask & STATX_BTIME) != 0) {
    key.birth =
        static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec;
  }
  return key;
}

// STATX_BTIME is asked for but not always given, hence the mask test in key_in.
constexpr unsigned kWanted = STATX_TYPE | STATX_INO | STATX_BTIME;

}  // namespace

std::optional<PreviousKey> key_in_previous_name(std::string_view name) {
  // A device number never has the 16 digits of a current name's volume; the current form wins.
  if (is_kept_copy_name(name) || !name.ends_with(kRecordSuffix)) return std::nullopt;
  const std::string_view rest = name.substr(0, name.size() - kRecordSuffix.size());
  const std::size_t first = rest.find('-');
  const std::size_t second = first == std::string_view::npos ? first : rest.find('-', first + 1);
  // When no dash is found, second is npos as well, so this single test covers both.
  if (second == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> device = decimal(rest.substr(0, first));
  const std::optional<std::uint64_t> inode = decimal(rest.substr(first + 1, second - first - 1));
  const std::optional<std::uint64_t> birth = decimal(rest.substr(second + 1));
  if (!device || !inode || !birth) return std::nullopt;
  const PreviousKey key{*device, *inode, *birth};
  // One name a record, as that version wrote it.
  if (previous_record_name(key) != name) return std::nullopt;
  return key;
}

std::string previous_record_name(const PreviousKey& key) {
  return std::to_string(key.device) + "-" + std::to_string(key.inode) + "-" +
         std::to_string(key.birth) + std::string(kRecordSuffix);
}

std::optional<PreviousKey> previous_key_of(int fd) {
  struct statx sx {};
  // AT_EMPTY_PATH with an empty path makes statx describe fd itself.
  if (::statx(fd, "", AT_EMPTY_PATH, kWanted, &sx) != 0) return std::nullopt;
  return key_in(sx);
}

std::optional<PreviousKey> previous_key_of_regular_file(const std::string& path) {
  struct statx sx {};
  // Without AT_SYMLINK_NOFOLLOW, a symbolic link is followed to its target.
  if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, kWanted, &sx) != 0) {
    return std::nullopt;
  }
  return key_in(sx);
}

std::optional<PreviousHead> read_previous_head(int fd, off_t length) {
  std::array<std::uint8_t, kHeader> header{};
  std::optional<RecordParts> parts =
      read_parts(fd, length, header, std::string_view(kMagic, sizeof kMagic), kSizesAt);
  if (!parts) return std::nullopt;
  PreviousHead head;
  // The device, inode and birth fields sit at fixed offsets between the magic and the sizes.
  head.key = PreviousKey{u64_at(&header[16]), u64_at(&header[24]), u64_at(&header[32])};
  head.path = std::move(parts->path);
  head.old_size = parts->old_size;
  head.new_size = parts->new_size;
  return head;
}

// The record is read once, up to the end its head declares, to take the checksum. Its old and new
// bytes are then read again through from_file while the current form is written.
int rewrite_previous_record(int from, const PreviousHead& head, const FileIdentity& id, int to) {
  const off_t old_at = kHeader + static_cast<off_t>(head.path.size());
  const off_t end = old_at + head.old_size + head.new_size;
  // Checked whole before it is rewritten: the current form's checksum must not vouch for a cut one.
  Checksum sum;
  std::vector<std::uint8_t> piece(kPiece);
  for (off_t at = 0; at < end;) {
    const auto n = static_cast<std::size_t>(std::min<off_t>(end - at, kPiece));
    const std::span<std::uint8_t> read(piece.data(), n);
    if (int err = pread_all(from, read, at); err != 0) return err;
    sum.add(read);
    at += static_cast<off_t>(n);
  }
  RecordTrailer trailer{};
  if (int err = pread_all(from, trailer, end); err != 0) return err;
  // A torn record gets EBADMSG and nothing is written to `to`.
  if (!closes_record(trailer, sum.value())) return EBADMSG;
  // The owner and generation come only from `id`, since the older header holds neither.
  return write_kept_record(to, id, head.path, from_file(from, head.old_size, old_at),
                           from_file(from, head.new_size, old_at + head.old_size));
}

}  // namespace lumivex
