// A killed save's record finds its own file, and only it: on a disk attached again as another
// device, and never in a file that another user made on the same inode of a file system that
// keeps no birth times. Both run on real loop devices, which only the superuser can attach.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "child_answer.h"
#include "core/file_save.h"
#include "core/kept_copy.h"
#include "core/native_commands.h"
#include "previous_record.h"
#include "record_commands.h"
#include "temp_dir.h"

namespace lumivex {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A kill part-way through the write leaves this many new bytes, then the old ones.
constexpr std::size_t kTornAt = 2500;

std::string torn_bytes;

void kill_while_writing(InPlaceStep step, int fd) {
  if (step != InPlaceStep::writing) return;
  if (::pwrite(fd, torn_bytes.data(), kTornAt, 0) != static_cast<ssize_t>(kTornAt)) ::_exit(3);
  ::raise(SIGKILL);
}

// A save of `fresh` into `path`, killed in a child part-way through writing it in place.
void killed_save(const std::string& path, const std::string& fresh, const SaveRecords& records) {
  torn_bytes = fresh;
  const pid_t child = ::fork();
  if (child == 0) {
    watch_in_place_steps(kill_while_writing);
    save_bytes_to_path(path,
                       std::span(reinterpret_cast<const std::uint8_t*>(fresh.data()), fresh.size()),
                       records);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
}

std::string text(std::size_t size, std::string_view letters) {
  std::string bytes(size, ' ');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = letters[(i * 7 + i / 13) % letters.size()];
  return bytes;
}

bool quietly(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string first_line_of(const std::string& command) {
  std::string line;
  if (FILE* out = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[256];
    if (std::fgets(buffer, sizeof buffer, out) != nullptr) line = buffer;
    ::pclose(out);
  }
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

// A file system image on a loop device, mounted while attached; taken down again at the end.
class LoopDisk {
 public:
  LoopDisk(const fs::path& image, const fs::path& mount_point, const std::string& make)
      : image_(image), mount_point_(mount_point) {
    fs::create_directories(mount_point_);
    made_ = ::geteuid() == 0 && quietly("truncate -s 32M " + image_.string()) &&
            quietly(make + " " + image_.string());
  }
  LoopDisk(const LoopDisk&) = delete;
  LoopDisk& operator=(const LoopDisk&) = delete;
  ~LoopDisk() { detach(); }

  // Attaches the image on the first free loop device and mounts it.
  bool attach() {
    if (!made_) return false;
    device_ = first_line_of("losetup -f --show " + image_.string());
    return !device_.empty() && quietly("mount " + device_ + " " + mount_point_.string());
  }

  // Unmounts it and attaches it again, on another loop device: the one it had is held until the
  // other is taken, as when a disk comes back under another name.
  bool attach_again() {
    if (!quietly("umount " + mount_point_.string())) return false;
    const std::string was = device_;
    device_ = first_line_of("losetup -f --show " + image_.string());
    quietly("losetup -d " + was);
    return !device_.empty() && device_ != was &&
           quietly("mount " + device_ + " " + mount_point_.string());
  }

 private:
  void detach() {
    if (device_.empty()) return;
    quietly("umount " + mount_point_.string());
    quietly("losetup -d " + device_);
    device_.clear();
  }

  fs::path image_;
  fs::path mount_point_;
  bool made_ = false;
  std::string device_;
};

dev_t device_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_dev;
}

// What a read answered, in words.
std::string seen(const std::string& bytes, const std::string& old, const std::string& fresh,
                 const std::string& torn) {
  if (bytes == old) return "old";
  if (bytes == fresh) return "new";
  if (bytes == torn) return "torn";
  if (bytes.starts_with("(read failed: ") && bytes.find("incomplete") != std::string::npos) {
    return "refused as incomplete";
  }
  return "other (" + bytes.substr(0, 60) + ")";
}

TEST(RecordIdentity, AKilledSaveOnADiskAttachedAgainAsAnotherDeviceIsPutRight) {
  TempDir dir;
  LoopDisk disk(dir / "disk.img", dir / "disk", "mkfs.ext4 -q -F");
  if (!disk.attach()) GTEST_SKIP() << "no loop device can be attached and mounted here";
  const std::string figure = dir / "disk/figure.json";
  const std::string second = dir / "disk/second.json";
  const SaveRecords records{dir / "data/kept-saves"};
  const std::string old = text(6000, "abcdefghij");
  const std::string fresh = text(2500, "KLMNOPQRSTUVW");
  spit(figure, old);
  // A second name makes the save write in place.
  fs::create_hard_link(figure, second);
  killed_save(figure, fresh, records);
  const std::string torn = slurp(figure);
  ASSERT_EQ(torn, fresh + old.substr(kTornAt)) << "the kill did not leave the file torn";
  const dev_t before = device_of(figure);
  ASSERT_TRUE(disk.attach_again()) << "the image could not be attached again";
  const dev_t after = device_of(figure);
  ASSERT_NE(before, after) << "the device number stayed the same";
  std::ostringstream got;
  got << "read through the other name answers "
      << seen(read_text(second, records), old, fresh, torn) << ", read through its own "
      << seen(read_text(figure, records), old, fresh, torn) << ", the file holds "
      << seen(slurp(figure), old, fresh, torn);
  EXPECT_EQ(
      got.str(),
      "read through the other name answers new, read through its own new, the file holds new");
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

// ext2 with 128-byte inodes keeps no birth times, and gives a freed inode to the next file made,
// whoever makes it. The victim's save is killed, the victim deletes the file by both names, and
// another user makes a file of the same name on the same inode that holds the torn bytes, which
// he could read, and that anyone may write. The victim's next start and reads never write into
// that file.
TEST(RecordIdentity, AFileAnotherUserMadeOnTheInodeOfAKilledSavesFileIsNeverWritten) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  LoopDisk disk(dir / "disk.img", dir / "disk", "mkfs.ext2 -q -F -I 128");
  if (!disk.attach()) GTEST_SKIP() << "no loop device can be attached and mounted here";
  const fs::path shared = dir / "disk";
  ::chmod(shared.c_str(), 01777);
  const std::string figure = shared / "figure.json";
  const fs::path data = dir / "victim-data";
  fs::create_directories(data);
  ::chown(data.c_str(), kVictim, kVictim);
  const SaveRecords records{data / "kept-saves"};
  const std::string old = text(6000, "abcdefghij");
  const std::string fresh = text(2500, "KLMNOPQRSTUVW");
  const std::string torn = fresh + old.substr(kTornAt);

  const std::optional<std::string> killed = as_user(kVictim, [&] {
    spit(figure, old);
    fs::create_hard_link(figure, shared / "figure-copy.json");
    killed_save(figure, fresh, records);
    return std::to_string(inode_of(figure)) + (slurp(figure) == torn ? " torn" : " not torn");
  });
  if (killed == "skipped") GTEST_SKIP() << "no other user can be taken here";
  ASSERT_TRUE(killed && killed->ends_with(" torn") && !killed->ends_with("not torn"))
      << killed.value_or("(the child did not end)");
  const std::string inode = killed->substr(0, killed->find(' '));
  ASSERT_EQ(first_line_of("stat -c %W " + figure), "0") << "the file system keeps birth times";
  ASSERT_EQ(as_user(kVictim,
                    [&] {
                      fs::remove(figure);
                      fs::remove(shared / "figure-copy.json");
                      return std::string("deleted");
                    }),
            "deleted");
  const std::optional<std::string> made = as_user(kAttacker, [&] {
    for (int attempt = 0; attempt < 20; ++attempt) {
      spit(figure, torn);
      // Open to everyone's writes, so that only the editor's own rule keeps it from writing.
      ::chmod(figure.c_str(), 0666);
      if (std::to_string(inode_of(figure)) == inode) return std::string("same inode");
      fs::rename(figure, shared / ("spare-" + std::to_string(attempt)));
    }
    return std::string("another inode");
  });
  ASSERT_EQ(made, "same inode") << "the inode was not given out again";

  const std::optional<std::string> seen_by_victim = as_user(kVictim, [&] {
    settle_kept_saves(records);
    std::string report = "after a start the file holds " + seen(slurp(figure), old, fresh, torn);
    report += ", a read answers " + seen(read_text(figure, records), old, fresh, torn);
    return report + ", the file holds " + seen(slurp(figure), old, fresh, torn);
  });
  EXPECT_EQ(seen_by_victim,
            "after a start the file holds torn, a read answers torn, the file holds torn");
}

// The version before named a record by the inode alone where the file system keeps no birth
// times: a file on that inode now may be a later one, so the record never writes into it, and
// the torn file it may be never reads as whole.
TEST(RecordIdentity, ARecordOfTheVersionBeforeWithoutABirthTimeWritesNothing) {
  TempDir dir;
  LoopDisk disk(dir / "disk.img", dir / "disk", "mkfs.ext2 -q -F -I 128");
  if (!disk.attach()) GTEST_SKIP() << "no loop device can be attached and mounted here";
  const std::string figure = dir / "disk/figure.json";
  const SaveRecords records{dir / "kept-saves"};
  const std::string old = text(6000, "abcdefghij");
  const std::string fresh = text(2500, "KLMNOPQRSTUVW");
  const std::string torn = fresh + old.substr(kTornAt);
  spit(figure, torn);
  const PreviousIdentity id = previous_identity_of(figure);
  ASSERT_EQ(id.birth, 0u) << "the file system keeps birth times";
  const std::string record = plant_previous_record(records.folder, id, figure, old, fresh);
  std::ostringstream got;
  got << "a read answers " << seen(read_text(figure, records), old, fresh, torn)
      << ", the file holds " << seen(slurp(figure), old, fresh, torn);
  settle_kept_saves(records);
  got << "; after a start the file holds " << seen(slurp(figure), old, fresh, torn)
      << (fs::exists(record) ? ", its record kept" : ", its record gone");
  EXPECT_EQ(got.str(),
            "a read answers refused as incomplete, the file holds torn; "
            "after a start the file holds torn, its record kept");
}

}  // namespace
}  // namespace lumivex
