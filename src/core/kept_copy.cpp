#include "core/kept_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "core/checksum.h"
#include "core/glib_ptr.h"

namespace lumivex {
namespace {

constexpr std::string_view kRecordSuffix = ".keep";

// Header: magic, device, inode, birth, old size, new size, path size; then the path, the old
// bytes and the new ones. Trailer: checksum, end mark.
constexpr char kMagic[16] = {'l', 'u', 'm', 'i', 'v', 'e', 'x', '-',
                             'k', 'e', 'e', 'p', '-', 'v', '2', '\n'};
constexpr char kEndMark[8] = {'k', 'e', 'e', 'p', '-', 'e', 'n', 'd'};
constexpr off_t kHeader = 64;
constexpr off_t kTrailer = 16;
constexpr std::uint64_t kMaxPath = 4096;
constexpr std::size_t kPiece = std::size_t{1} << 20;

// Records whose files are not found under their saved names are kept this long, and this many.
constexpr std::time_t kStaleAfter = 30 * 24 * 60 * 60;
constexpr std::size_t kMostRecords = 64;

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

std::optional<FileIdentity> identity_in(const struct statx& sx) {
  FileIdentity id{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino, 0};
  if ((sx.stx_mask & STATX_BTIME) != 0) {
    id.birth = static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec;
  }
  return id;
}

struct Layout {
  off_t old_at = 0;
  off_t new_at = 0;
  off_t end = 0;  // where the trailer begins
};

Layout layout_of(const RecordHead& head) {
  const off_t old_at = kHeader + static_cast<off_t>(head.path.size());
  return {old_at, old_at + head.old_size, old_at + head.old_size + head.new_size};
}

// The head of a record of exactly `length` bytes, when its sizes add up to that length.
std::optional<RecordHead> read_head(int fd, off_t length) {
  if (length < kHeader + kTrailer) return std::nullopt;
  Header header{};
  if (pread_all(fd, header, 0) != 0) return std::nullopt;
  if (std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  const std::uint64_t old_size = get_u64(&header[40]);
  const std::uint64_t new_size = get_u64(&header[48]);
  const std::uint64_t path_size = get_u64(&header[56]);
  const auto body = static_cast<std::uint64_t>(length - kHeader - kTrailer);
  if (path_size > kMaxPath || path_size > body || old_size > body - path_size ||
      new_size != body - path_size - old_size) {
    return std::nullopt;
  }
  RecordHead head;
  head.id = FileIdentity{get_u64(&header[16]), get_u64(&header[24]), get_u64(&header[32])};
  head.path.resize(path_size);
  if (pread_all(fd, std::span(reinterpret_cast<std::uint8_t*>(head.path.data()), path_size),
                kHeader) != 0) {
    return std::nullopt;
  }
  head.old_size = static_cast<off_t>(old_size);
  head.new_size = static_cast<off_t>(new_size);
  return head;
}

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

// What the file holds against its record; for a file the save left part-written, how far its new
// bytes reach.
struct Holding {
  enum Kind { old_whole, new_whole, part_written, other } kind = other;
  off_t written = 0;
};

// A file of this length cannot be what the save of this record left.
bool length_fits(const RecordHead& head, off_t length) {
  return length == head.new_size ||
         (length >= head.old_size && length <= std::max(head.old_size, head.new_size));
}

// Reads the record once, from its head to its trailer, with its checksum taken as it goes, and
// compares its old and new bytes with the file's; nothing where the record is not whole.
std::optional<Holding> judge(int record, const RecordHead& head, int file, off_t file_size) {
  const Layout layout = layout_of(head);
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
  std::uint8_t trailer[kTrailer];
  if (pread_all(record, trailer, layout.end) != 0) return std::nullopt;
  if (std::memcmp(trailer + 8, kEndMark, sizeof kEndMark) != 0 || sum.value() != get_u64(trailer)) {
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

// Writes the rest of the new bytes, forward from where the save stopped, so that a kill here too
// leaves a file of the same shape; 0 or the errno.
int finish_writing(int file, int record, const RecordHead& head, off_t written) {
  const ByteSource rest =
      from_file(record, head.new_size - written, layout_of(head).new_at + written);
  if (int err = copy_into(file, written, rest); err != 0) return err;
  if (::ftruncate(file, head.new_size) != 0) return errno;
  if (::fsync(file) != 0) return errno;
  return 0;
}

void remove_record(int dir, const std::string& name) {
  ::unlinkat(dir, name.c_str(), 0);
  ::fsync(dir);
}

// The record `name` opened and locked, when it is a file of ours that no save is writing. A record
// has one name: another would make it some other file's too.
Fd take_record(int dir, const std::string& name, struct stat& kept) {
  Fd record(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!record.valid()) return record;
  struct stat named {};
  if (::fstat(record.get(), &kept) != 0 || !S_ISREG(kept.st_mode) || kept.st_uid != ::geteuid() ||
      kept.st_nlink != 1 || ::flock(record.get(), LOCK_EX | LOCK_NB) != 0 ||
      ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_dev != kept.st_dev || named.st_ino != kept.st_ino) {
    return Fd(-1);
  }
  return record;
}

bool refuses_writing(int errno_value) {
  return errno_value == EACCES || errno_value == EPERM || errno_value == EROFS ||
         errno_value == ETXTBSY;
}

struct DirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

SaveRecords user_save_records(const std::string& application) {
  GCharPtr path(
      g_build_filename(g_get_user_data_dir(), application.c_str(), "kept-saves", nullptr));
  return SaveRecords{path.get()};
}

Fd open_record_folder(const SaveRecords& records, bool create) {
  if (records.folder.empty()) return Fd(-1);
  if (create && ::mkdir(records.folder.c_str(), 0700) != 0 && errno == ENOENT) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(records.folder).parent_path(), ec);
    ::mkdir(records.folder.c_str(), 0700);
  }
  Fd dir(::open(records.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!dir.valid() || ::fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    return Fd(-1);
  }
  return dir;
}

std::optional<FileIdentity> identity_of(int fd) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx) != 0) return std::nullopt;
  return identity_in(sx);
}

std::optional<FileIdentity> identity_of_regular_file(const std::string& path) {
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_INO | STATX_BTIME,
              &sx) != 0 ||
      !S_ISREG(sx.stx_mode)) {
    return std::nullopt;
  }
  return identity_in(sx);
}

std::string kept_record_name(const FileIdentity& id) {
  return std::to_string(id.device) + "-" + std::to_string(id.inode) + "-" +
         std::to_string(id.birth) + std::string(kRecordSuffix);
}

std::optional<FileIdentity> identity_in_record_name(std::string_view name) {
  if (!name.ends_with(kRecordSuffix)) return std::nullopt;
  name.remove_suffix(kRecordSuffix.size());
  std::uint64_t parts[3] = {};
  for (int i = 0; i < 3; ++i) {
    const std::size_t dash = i < 2 ? name.find('-') : std::string_view::npos;
    if (i < 2 && dash == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint64_t> part = number_of(name.substr(0, dash));
    if (!part) return std::nullopt;
    parts[i] = *part;
    if (i < 2) name.remove_prefix(dash + 1);
  }
  return FileIdentity{parts[0], parts[1], parts[2]};
}

int write_kept_record(int fd, const FileIdentity& id, const std::string& path,
                      const ByteSource& old_bytes, const ByteSource& new_bytes) {
  if (path.size() > kMaxPath) return ENAMETOOLONG;
  Header header{};
  std::memcpy(header.data(), kMagic, sizeof kMagic);
  put_u64(&header[16], id.device);
  put_u64(&header[24], id.inode);
  put_u64(&header[32], id.birth);
  put_u64(&header[40], static_cast<std::uint64_t>(old_bytes.size));
  put_u64(&header[48], static_cast<std::uint64_t>(new_bytes.size));
  put_u64(&header[56], path.size());
  Checksum sum;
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
  std::uint8_t trailer[kTrailer];
  put_u64(trailer, sum.value());
  std::memcpy(trailer + 8, kEndMark, sizeof kEndMark);
  return write_all(fd, trailer);
}

ByteSource old_bytes_in_record(int fd, const std::string& path, off_t old_size) {
  return from_file(fd, old_size, kHeader + static_cast<off_t>(path.size()));
}

FileToSettle open_to_settle(const std::string& path, const FileIdentity& id) {
  // Looked at before it is opened: what is not a regular file is never opened here.
  const std::optional<FileIdentity> named = identity_of_regular_file(path);
  if (!named) return {};
  if (*named != id) {
    // Its inode went to another file: the file of the record is no more.
    const bool reused = named->device == id.device && named->inode == id.inode &&
                        named->birth != 0 && id.birth != 0;
    return {reused ? FileToSettle::gone : FileToSettle::elsewhere};
  }
  FileToSettle found;
  found.fd = Fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!found.fd.valid() && refuses_writing(errno)) {
    found.read_only = errno;
    found.fd = Fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  }
  struct stat st {};
  if (!found.fd.valid() || ::fstat(found.fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      identity_of(found.fd.get()) != id) {
    return {};
  }
  found.found = FileToSettle::file;
  return found;
}

Settled settle_kept_record(int dir, const std::string& name,
                           const std::function<FileToSettle(const RecordHead&)>& find) {
  const std::optional<FileIdentity> id = identity_in_record_name(name);
  if (!id) return 0;
  struct stat kept {};
  const Fd record = take_record(dir, name, kept);
  if (!record.valid()) return 0;
  const std::optional<RecordHead> head = read_head(record.get(), kept.st_size);
  if (!head || head->id != *id) {
    remove_record(dir, name);
    return 0;
  }
  const FileToSettle file = find(*head);
  if (file.found == FileToSettle::gone) remove_record(dir, name);
  if (file.found != FileToSettle::file) return 0;
  struct stat st {};
  if (::fstat(file.fd.get(), &st) != 0) return errno;
  // A length the save could not have left needs no look at the bytes.
  const std::optional<Holding> held = length_fits(*head, st.st_size)
                                          ? judge(record.get(), *head, file.fd.get(), st.st_size)
                                          : Holding{};
  if (held && held->kind == Holding::part_written) {
    if (file.read_only != 0) return file.read_only;
    if (int err = finish_writing(file.fd.get(), record.get(), *head, held->written); err != 0) {
      return err;
    }
  }
  remove_record(dir, name);
  return 0;
}

void for_each_record(int dir, const std::function<void(const std::string&)>& each) {
  const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  std::unique_ptr<DIR, DirClose> folder(::fdopendir(listing));
  if (!folder) {
    ::close(listing);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(folder.get())) {
    if (identity_in_record_name(entry->d_name)) names.emplace_back(entry->d_name);
  }
  for (const std::string& name : names) each(name);
}

void drop_stale_records(int dir) {
  std::vector<std::pair<std::time_t, std::string>> records;
  for_each_record(dir, [&](const std::string& name) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      records.emplace_back(st.st_mtime, name);
    }
  });
  std::sort(records.begin(), records.end(), std::greater<>());
  const std::time_t now = std::time(nullptr);
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i < kMostRecords && now - records[i].first < kStaleAfter) continue;
    struct stat kept {};
    const Fd taken = take_record(dir, records[i].second, kept);
    if (taken.valid()) remove_record(dir, records[i].second);
  }
}

}  // namespace lumivex
