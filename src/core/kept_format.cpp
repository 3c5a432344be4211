/*
 * Writes and reads in-place save records in their current form: a 96-byte header of eight-byte
 * fields after a 16-byte magic, then the path, the old bytes, the new bytes, and a 16-byte trailer
 * holding a checksum and an end mark. write_kept_record fills the header, then passes every piece
 * through one checksum before it writes the trailer. read_parts and read_head accept a header only
 * when its sizes fill the record's length exactly, and closes_record checks a trailer against a
 * checksum the reader takes itself. Record names hold the file key, and key_in_record_name accepts
 * only the exact spelling kept_record_name makes.
 */
#include "core/kept_format.h"

#include <cerrno>
#include <cstring>
#include <span>
#include <utility>

#include "core/checksum.h"
#include "core/file_ops.h"
#include "core/kept_copy.h"

namespace lumivex {
namespace {

constexpr std::string_view kRecordSuffix = ".keep";
constexpr std::size_t kVolumeDigits = 16;

// Header: magic, volume, inode, birth, owner, generation, flags, old size, new size, path size;
// then the path, the old bytes and the new ones. Trailer: checksum, end mark.
constexpr char kMagic[16] = {'l', 'u', 'm', 'i', 'v', 'e', 'x', '-',
                             'k', 'e', 'e', 'p', '-', 'v', '3', '\n'};
constexpr char kEndMark[8] = {'k', 'e', 'e', 'p', '-', 'e', 'n', 'd'};
// The last field ends at byte 88, and Header{} leaves bytes 88 to 95 zero; the checksum still
// covers them.
constexpr off_t kHeader = 96;
// Longer paths are refused both when writing (ENAMETOOLONG) and when reading, so a damaged header
// cannot ask read_parts for a huge path buffer.
constexpr std::uint64_t kMaxPath = 4096;
// Bit 0 of the flags field is set only when the identity carries a generation, so a reader can
// tell a generation of 0 from none.
constexpr std::uint64_t kHasGeneration = 1;

// These are the byte offsets of the header fields. The three sizes sit next to each other, so
// read_parts finds all of them from old_size alone.
enum Field : std::size_t {
  volume = 16,
  inode = 24,
  birth = 32,
  owner = 40,
  generation = 48,
  flags = 56,
  old_size = 64,
  new_size = 72,
  path_size = 80,
};

using Header = std::array<std::uint8_t, kHeader>;

// Writes the lowest byte first, the order u64_at reads back: 0x0102 is stored as 02 01 followed by
// six zero bytes.
void put_u64(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A whole number written in `base`, with no sign, no leading space and nothing after it.
std::optional<std::uint64_t> number_of(std::string_view digits, unsigned base) {
  // Twenty characters only bound the loop. The overflow check below is what turns away a value
  // such as 18446744073709551616.
  if (digits.empty() || digits.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    unsigned digit = 0;
    // Only lowercase hexadecimal letters are taken, as hex16 writes them, so an uppercase spelling
    // fails here.
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    // value * base + digit stays within 64 bits exactly when value <= (UINT64_MAX - digit) / base,
    // so the check is made before the multiplication.
    if (digit >= base || value > (UINT64_MAX - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

// Always 16 characters, padded with zeros: a volume of 0x803 gives 0000000000000803.
std::string hex16(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(kVolumeDigits, '0');
  for (std::size_t i = kVolumeDigits; i-- > 0; value >>= 4) text[i] = kDigits[value & 15];
  return text;
}

}  // namespace

// The old bytes start right after the header and the path. For example, a 10-byte path with 100
// old and 120 new bytes gives old_at 106, new_at 206 and end 326, where the trailer starts.
RecordLayout layout_of(const RecordHead& head) {
  const off_t old_at = kHeader + static_cast<off_t>(head.path.size());
  return {old_at, old_at + head.old_size, old_at + head.old_size + head.new_size};
}

std::uint64_t u64_at(const std::uint8_t* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

// Shared by both record forms: each passes its own magic, header buffer and size offset.
std::optional<RecordParts> read_parts(int fd, off_t length, std::span<std::uint8_t> header,
                                      std::string_view magic, std::size_t sizes_at) {
  constexpr off_t kTrailer = sizeof(RecordTrailer);
  const auto header_size = static_cast<off_t>(header.size());
  if (length < header_size + kTrailer) return std::nullopt;
  if (pread_all(fd, header, 0) != 0) return std::nullopt;
  // Only the magic is checked here. The checksum is left to the caller, so a header that passes
  // may still belong to a torn record.
  if (std::memcmp(header.data(), magic.data(), magic.size()) != 0) return std::nullopt;
  const std::uint64_t old_size = u64_at(&header[sizes_at]);
  const std::uint64_t new_size = u64_at(&header[sizes_at + 8]);
  const std::uint64_t path_size = u64_at(&header[sizes_at + 16]);
  // The body is what lies between header and trailer. Each subtraction below runs only after the
  // test before it shows it cannot wrap. For example, length 342 gives a body of 230; with a path
  // of 10 and 100 old bytes, new_size must be exactly 120.
  const auto body = static_cast<std::uint64_t>(length - header_size - kTrailer);
  if (path_size > kMaxPath || path_size > body || old_size > body - path_size ||
      new_size != body - path_size - old_size) {
    return std::nullopt;
  }
  RecordParts parts;
  // The path is read straight after the header and is already bounded by kMaxPath.
  parts.path.resize(path_size);
  if (pread_all(fd, std::span(reinterpret_cast<std::uint8_t*>(parts.path.data()), path_size),
                header_size) != 0) {
    return std::nullopt;
  }
  parts.old_size = static_cast<off_t>(old_size);
  parts.new_size = static_cast<off_t>(new_size);
  return parts;
}

std::optional<RecordHead> read_head(int fd, off_t length) {
  Header header{};
  std::optional<RecordParts> parts =
      read_parts(fd, length, header, std::string_view(kMagic, sizeof kMagic), Field::old_size);
  if (!parts) return std::nullopt;
  RecordHead head;
  head.id.key = FileKey{u64_at(&header[Field::volume]), u64_at(&header[Field::inode]),
                        u64_at(&header[Field::birth])};
  head.id.owner = static_cast<uid_t>(u64_at(&header[Field::owner]));
  head.id.generation = static_cast<std::uint32_t>(u64_at(&header[Field::generation]));
  // Any flag bits other than kHasGeneration are ignored.
  head.id.has_generation = (u64_at(&header[Field::flags]) & kHasGeneration) != 0;
  head.path = std::move(parts->path);
  head.old_size = parts->old_size;
  head.new_size = parts->new_size;
  return head;
}

// Bytes 8 to 15 must hold the end mark and bytes 0 to 7 the checksum the caller took over
// everything before the trailer.
bool closes_record(const RecordTrailer& trailer, std::uint64_t checksum) {
  return std::memcmp(trailer.data() + 8, kEndMark, sizeof kEndMark) == 0 &&
         u64_at(trailer.data()) == checksum;
}

// Volume 0x803, inode 12 and birth 0 give 0000000000000803-12-0.keep: the volume in fixed-width
// hexadecimal, the others in plain decimal.
std::string kept_record_name(const FileKey& key) {
  return hex16(key.volume) + "-" + std::to_string(key.inode) + "-" + std::to_string(key.birth) +
         std::string(kRecordSuffix);
}

std::optional<FileKey> key_in_record_name(std::string_view name) {
  if (!name.ends_with(kRecordSuffix)) return std::nullopt;
  name.remove_suffix(kRecordSuffix.size());
  const std::size_t first = name.find('-');
  const std::size_t second = first == std::string_view::npos ? first : name.find('-', first + 1);
  // The volume must fill exactly the first 16 characters. A name whose first dash comes elsewhere,
  // such as one built on a short device number, is not a current name.
  if (first != kVolumeDigits || second == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> volume = number_of(name.substr(0, first), 16);
  const std::optional<std::uint64_t> inode =
      number_of(name.substr(first + 1, second - first - 1), 10);
  const std::optional<std::uint64_t> birth = number_of(name.substr(second + 1), 10);
  if (!volume || !inode || !birth) return std::nullopt;
  FileKey key{*volume, *inode, *birth};
  // One name a record: another spelling of the same numbers would make it a second record.
  if (kept_record_name(key) != std::string(name) + std::string(kRecordSuffix)) return std::nullopt;
  return key;
}

bool is_kept_copy_name(std::string_view name) { return key_in_record_name(name).has_value(); }

// The header carries the final sizes before any bytes follow. A write that fails partway therefore
// leaves a file whose length or checksum does not match its header.
int write_kept_record(int fd, const FileIdentity& id, const std::string& path,
                      const ByteSource& old_bytes, const ByteSource& new_bytes) {
  if (path.size() > kMaxPath) return ENAMETOOLONG;
  Header header{};
  std::memcpy(header.data(), kMagic, sizeof kMagic);
  put_u64(&header[Field::volume], id.key.volume);
  put_u64(&header[Field::inode], id.key.inode);
  put_u64(&header[Field::birth], id.key.birth);
  put_u64(&header[Field::owner], id.owner);
  put_u64(&header[Field::generation], id.generation);
  put_u64(&header[Field::flags], id.has_generation ? kHasGeneration : 0);
  put_u64(&header[Field::old_size], static_cast<std::uint64_t>(old_bytes.size));
  put_u64(&header[Field::new_size], static_cast<std::uint64_t>(new_bytes.size));
  put_u64(&header[Field::path_size], path.size());
  Checksum sum;
  // Every piece goes into the checksum in the order a reader meets it, so the trailer vouches for
  // header, path, old and new bytes together.
  auto take = [&](std::span<const std::uint8_t> piece) {
    sum.add(piece);
    return write_all(fd, piece);
  };
  if (int err = take(header); err != 0) return err;
  if (int err = take(std::span(reinterpret_cast<const std::uint8_t*>(path.data()), path.size()));
      err != 0) {
    return err;
  }
  if (int err = for_each_piece(old_bytes, take); err != 0) return err;
  if (int err = for_each_piece(new_bytes, take); err != 0) return err;
  RecordTrailer trailer{};
  put_u64(trailer.data(), sum.value());
  std::memcpy(trailer.data() + 8, kEndMark, sizeof kEndMark);
  return write_all(fd, trailer);
}

}  // namespace lumivex
