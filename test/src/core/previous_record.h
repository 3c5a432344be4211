#pragma once

// Records as the version before this one left them in the record folder: named by the file's
// device number, inode and birth time, with no owner and no generation.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "core/checksum.h"
#include "temp_dir.h"

namespace lumivex {

// A file's identity in that version's terms.
struct PreviousIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t birth = 0;
};

inline PreviousIdentity previous_identity_of(const std::string& path) {
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_INO | STATX_BTIME, &sx) != 0) return {};
  PreviousIdentity id{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino, 0};
  if ((sx.stx_mask & STATX_BTIME) != 0) {
    id.birth = static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec;
  }
  return id;
}

inline std::string previous_record_name(const PreviousIdentity& id) {
  return std::to_string(id.device) + "-" + std::to_string(id.inode) + "-" +
         std::to_string(id.birth) + ".keep";
}

// The bytes of that version's record of a save of `fresh` over `old` into the file `id`, saved
// under `path`: a 64-byte head, the path, the old bytes, the new ones, a checksum and an end mark.
inline std::string previous_record(const PreviousIdentity& id, const std::string& path,
                                   const std::string& old, const std::string& fresh) {
  auto put_u64 = [](std::string& bytes, std::size_t at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  std::string bytes(64, '\0');
  std::memcpy(bytes.data(), "lumivex-keep-v2\n", 16);
  put_u64(bytes, 16, id.device);
  put_u64(bytes, 24, id.inode);
  put_u64(bytes, 32, id.birth);
  put_u64(bytes, 40, old.size());
  put_u64(bytes, 48, fresh.size());
  put_u64(bytes, 56, path.size());
  bytes += path + old + fresh;
  Checksum sum;
  sum.add(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  std::string trailer(8, '\0');
  put_u64(trailer, 0, sum.value());
  return bytes + trailer + "keep-end";
}

// Leaves that record in the record folder, made as that version made it (0700, the record 0600).
inline std::string plant_previous_record(const std::string& folder, const PreviousIdentity& id,
                                         const std::string& path, const std::string& old,
                                         const std::string& fresh) {
  ::mkdir(folder.c_str(), 0700);
  const std::string record = folder + "/" + previous_record_name(id);
  spit(record, previous_record(id, path, old, fresh));
  ::chmod(record.c_str(), 0600);
  return record;
}

}  // namespace lumivex
