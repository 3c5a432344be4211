#include "core/kept_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/checksum.h"

namespace lumivex {
namespace {

constexpr std::string_view kKeepPrefix = ".lumivex-nivo-keep-";
constexpr std::string_view kKeepSuffix = ".tmp";

// Header: magic, inode, birth, old size, new size, 16 bytes spare. Trailer: checksum, end mark.
constexpr char kMagic[16] = {'l', 'u', 'm', 'i', 'v', 'e', 'x', '-',
                             'k', 'e', 'e', 'p', '-', 'v', '1', '\n'};
constexpr char kEndMark[8] = {'k', 'e', 'e', 'p', '-', 'e', 'n', 'd'};
constexpr off_t kHeader = 64;
constexpr off_t kTrailer = 16;
constexpr std::size_t kPiece = std::size_t{1} << 20;

using Header = std::array<std::uint8_t, kHeader>;

void put_u64(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t get_u64(const std::uint8_t* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

std::optional<std::uint64_t> number_of(std::string_view digits) {
  if (digits.empty() || digits.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t next = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (next / 10 != value) return std::nullopt;
    value = next;
  }
  return value;
}

struct Sizes {
  off_t old_size = 0;
  off_t new_size = 0;
  off_t old_at() const { return kHeader; }
  off_t new_at() const { return kHeader + old_size; }
};

// The sizes a record names when it is whole, of ours, and of the file `id`.
std::optional<Sizes> check_record(int fd, off_t size, const FileIdentity& id) {
  if (size < kHeader + kTrailer) return std::nullopt;
  Header header{};
  if (pread_all(fd, header, 0) != 0) return std::nullopt;
  if (std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  if (get_u64(&header[16]) != id.inode || get_u64(&header[24]) != id.birth) return std::nullopt;
  const std::uint64_t old_size = get_u64(&header[32]);
  const std::uint64_t new_size = get_u64(&header[40]);
  const auto body = static_cast<std::uint64_t>(size - kHeader - kTrailer);
  if (old_size > body || new_size != body - old_size) return std::nullopt;
  std::uint8_t trailer[kTrailer];
  const off_t end = size - kTrailer;
  if (pread_all(fd, trailer, end) != 0) return std::nullopt;
  if (std::memcmp(trailer + 8, kEndMark, sizeof kEndMark) != 0) return std::nullopt;
  Checksum sum;
  const int err = for_each_piece(from_file(fd, end), [&](std::span<const std::uint8_t> piece) {
    sum.add(piece);
    return 0;
  });
  if (err != 0 || sum.value() != get_u64(trailer)) return std::nullopt;
  return Sizes{static_cast<off_t>(old_size), static_cast<off_t>(new_size)};
}

// How many bytes from the start the two ranges share, up to `length`; -1 where a read fails.
off_t common_length(int a, off_t a_at, int b, off_t b_at, off_t length) {
  std::vector<std::uint8_t> left(kPiece);
  std::vector<std::uint8_t> right(kPiece);
  for (off_t done = 0; done < length;) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<off_t>(length - done, static_cast<off_t>(kPiece)));
    if (pread_all(a, std::span(left.data(), n), a_at + done) != 0 ||
        pread_all(b, std::span(right.data(), n), b_at + done) != 0) {
      return -1;
    }
    const auto differ =
        std::mismatch(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(n), right.begin());
    if (differ.first != left.begin() + static_cast<std::ptrdiff_t>(n)) {
      return done + (differ.first - left.begin());
    }
    done += static_cast<off_t>(n);
  }
  return length;
}

bool same(int a, off_t a_at, int b, off_t b_at, off_t length) {
  return common_length(a, a_at, b, b_at, length) == length;
}

// What the file holds against its record; for a file the save left part-written, how far its new
// bytes reach.
struct Holding {
  enum Kind { old_whole, new_whole, part_written, other } kind = other;
  off_t written = 0;
};

Holding what_is_held(int file, int record, const Sizes& sizes) {
  struct stat st {};
  if (::fstat(file, &st) != 0) return {};
  const off_t length = st.st_size;
  if (length == sizes.old_size && same(file, 0, record, sizes.old_at(), length)) {
    return {Holding::old_whole};
  }
  if (length == sizes.new_size && same(file, 0, record, sizes.new_at(), length)) {
    return {Holding::new_whole};
  }
  // The save writes its new bytes from the start on and cuts the file to their length last: it
  // leaves new bytes up to some point, then the old ones, and no more than the longer of the two.
  const off_t written =
      common_length(file, 0, record, sizes.new_at(), std::min(length, sizes.new_size));
  if (written < 0 || length != std::max(sizes.old_size, written)) return {};
  if (!same(file, written, record, sizes.old_at() + written, length - written)) return {};
  return {Holding::part_written, written};
}

// Writes the rest of the new bytes, forward from where the save stopped, so that a kill here too
// leaves a file of the same shape; 0 or the errno.
int finish_writing(int file, int record, const Sizes& sizes, off_t written) {
  const ByteSource rest = from_file(record, sizes.new_size - written, sizes.new_at() + written);
  if (int err = copy_into(file, written, rest); err != 0) return err;
  if (::ftruncate(file, sizes.new_size) != 0) return errno;
  if (::fsync(file) != 0) return errno;
  return 0;
}

void remove_record(int dir, const std::string& name) {
  ::unlinkat(dir, name.c_str(), 0);
  ::fsync(dir);
}

}  // namespace

std::optional<FileIdentity> identity_of(int fd) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx) != 0) return std::nullopt;
  FileIdentity id{sx.stx_ino, 0};
  if ((sx.stx_mask & STATX_BTIME) != 0) {
    id.birth = static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec;
  }
  return id;
}

std::string kept_copy_name(const FileIdentity& id) {
  return std::string(kKeepPrefix) + std::to_string(id.inode) + "-" + std::to_string(id.birth) +
         std::string(kKeepSuffix);
}

std::optional<FileIdentity> identity_in_kept_name(std::string_view name) {
  if (!name.starts_with(kKeepPrefix) || !name.ends_with(kKeepSuffix)) return std::nullopt;
  name.remove_prefix(kKeepPrefix.size());
  name.remove_suffix(kKeepSuffix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto inode = number_of(name.substr(0, dash));
  const auto birth = number_of(name.substr(dash + 1));
  if (!inode || !birth) return std::nullopt;
  return FileIdentity{*inode, *birth};
}

int write_kept_record(int fd, const FileIdentity& id, const ByteSource& old_bytes,
                      const ByteSource& new_bytes) {
  Header header{};
  std::memcpy(header.data(), kMagic, sizeof kMagic);
  put_u64(&header[16], id.inode);
  put_u64(&header[24], id.birth);
  put_u64(&header[32], static_cast<std::uint64_t>(old_bytes.size));
  put_u64(&header[40], static_cast<std::uint64_t>(new_bytes.size));
  Checksum sum;
  auto take = [&](std::span<const std::uint8_t> piece) {
    sum.add(piece);
    return write_all(fd, piece);
  };
  if (int err = take(header); err != 0) return err;
  if (int err = for_each_piece(old_bytes, take); err != 0) return err;
  if (int err = for_each_piece(new_bytes, take); err != 0) return err;
  std::uint8_t trailer[kTrailer];
  put_u64(trailer, sum.value());
  std::memcpy(trailer + 8, kEndMark, sizeof kEndMark);
  return write_all(fd, trailer);
}

ByteSource old_bytes_in_record(int fd, off_t old_size) { return from_file(fd, old_size, kHeader); }

void settle_kept_record(int dir, const std::string& name,
                        const std::function<Fd(const FileIdentity&)>& open_file) {
  const std::optional<FileIdentity> id = identity_in_kept_name(name);
  if (!id) return;
  Fd record(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!record.valid()) return;
  struct stat kept {};
  struct stat named {};
  // Only a file we could have written is ours to judge.
  if (::fstat(record.get(), &kept) != 0 || !S_ISREG(kept.st_mode) || kept.st_uid != ::geteuid()) {
    return;
  }
  if (::flock(record.get(), LOCK_EX | LOCK_NB) != 0) return;  // its save is under way
  if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_dev != kept.st_dev || named.st_ino != kept.st_ino) {
    return;
  }
  const std::optional<Sizes> sizes = check_record(record.get(), kept.st_size, *id);
  if (!sizes) return remove_record(dir, name);
  Fd file = open_file(*id);
  if (!file.valid()) {
    if (errno == ENOENT) remove_record(dir, name);
    return;
  }
  const Holding held = what_is_held(file.get(), record.get(), *sizes);
  if (held.kind == Holding::part_written &&
      finish_writing(file.get(), record.get(), *sizes, held.written) != 0) {
    return;
  }
  remove_record(dir, name);
}

}  // namespace lumivex
