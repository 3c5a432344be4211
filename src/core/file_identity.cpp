/*
 * Builds the keys that name files from statx and statfs results. It does this either for an open
 * descriptor, adding the owner and inode generation, or for a path without opening it, and it
 * compares identities to tell a reused inode from the same file.
 */
#include "core/file_identity.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cstring>

namespace lumivex {
namespace {

std::uint64_t volume_of(const struct statfs& fs, const struct statx& sx) {
  static_assert(sizeof fs.f_fsid == sizeof(std::uint64_t));
  std::uint64_t id = 0;
  // f_fsid is copied bytewise into an integer; a zero id falls back to the device number from
  // statx.
  std::memcpy(&id, &fs.f_fsid, sizeof id);
  return id != 0 ? id : makedev(sx.stx_dev_major, sx.stx_dev_minor);
}

FileKey key_in(const struct statfs& fs, const struct statx& sx) {
  FileKey key{volume_of(fs, sx), sx.stx_ino, 0};
  // Birth is set only when statx reports it, so 2 s and 5 ns give 2000000005; otherwise it stays
  // 0.
  if ((sx.stx_mask & STATX_BTIME) != 0) {
    key.birth =
        static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec;
  }
  return key;
}

constexpr unsigned kWanted = STATX_TYPE | STATX_INO | STATX_UID | STATX_BTIME;

}  // namespace

std::optional<FileIdentity> identity_of(int fd) {
  struct statx sx {};
  struct statfs fs {};
  // The empty path with AT_EMPTY_PATH makes statx describe the descriptor itself.
  if (::statx(fd, "", AT_EMPTY_PATH, kWanted, &sx) != 0 || ::fstatfs(fd, &fs) != 0) {
    return std::nullopt;
  }
  FileIdentity id{key_in(fs, sx), sx.stx_uid, 0, false};
  // Read by the file system's own call; one that keeps no generation refuses it.
  int generation = 0;
  if (::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) {
    id.generation = static_cast<std::uint32_t>(generation);
    id.has_generation = true;
  }
  return id;
}

std::optional<FileKey> key_of_regular_file(const std::string& path) {
  struct statx sx {};
  struct statfs fs {};
  if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, kWanted, &sx) != 0 ||
      !S_ISREG(sx.stx_mode) || ::statfs(path.c_str(), &fs) != 0) {
    return std::nullopt;
  }
  return key_in(fs, sx);
}

bool told_apart(const FileIdentity& id) { return id.key.birth != 0 || id.has_generation; }

bool inode_reused(const FileIdentity& was, const FileIdentity& now) {
  if (was.key.volume != now.key.volume || was.key.inode != now.key.inode) return false;
  // Each test counts only when both sides carry the value, so a missing birth time or generation
  // never proves reuse.
  if (was.key.birth != 0 && now.key.birth != 0 && was.key.birth != now.key.birth) return true;
  return was.has_generation && now.has_generation && was.generation != now.generation;
}

}  // namespace lumivex
