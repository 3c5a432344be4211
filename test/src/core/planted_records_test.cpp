// What others place beside a file never makes the editor write into it, and costs a read of it
// little, whatever its size.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "child_answer.h"
#include "core/checksum.h"
#include "core/file_save.h"
#include "core/kept_copy.h"
#include "core/native_commands.h"
#include "record_commands.h"
#include "temp_dir.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> as_bytes(const std::string& text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

struct Identity {
  std::uint64_t inode = 0;
  std::uint64_t birth = 0;
};

Identity inode_and_birth(const std::string& path) {
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_INO | STATX_BTIME, &sx) != 0) return {};
  Identity id{sx.stx_ino, 0};
  if ((sx.stx_mask & STATX_BTIME) != 0) {
    id.birth = static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec;
  }
  return id;
}

// The name beside a file under which the editor once looked for a killed save's record.
std::string name_beside(const std::string& path) {
  const Identity id = inode_and_birth(path);
  return (fs::path(path).parent_path() / (".lumivex-nivo-keep-" + std::to_string(id.inode) + "-" +
                                          std::to_string(id.birth) + ".tmp"))
      .string();
}

void put_u64(std::string& bytes, std::size_t at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A record in that form, its checksum computed as anyone can: the old bytes and the new ones
// of a save of the file `id` said to have stopped part-way.
std::string forged_record(const Identity& id, const std::string& old, const std::string& fresh) {
  std::string bytes(64, '\0');
  std::memcpy(bytes.data(), "lumivex-keep-v1\n", 16);
  put_u64(bytes, 16, id.inode);
  put_u64(bytes, 24, id.birth);
  put_u64(bytes, 32, old.size());
  put_u64(bytes, 40, fresh.size());
  bytes += old + fresh;
  Checksum sum;
  sum.add(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  std::string trailer(8, '\0');
  put_u64(trailer, 0, sum.value());
  return bytes + trailer + "keep-end";
}

// Where an attacker places a record: beside the file, in the form and under the name the editor
// once looked for there; or, in the current form, in the victim's record folder when a careless
// mode has left it open to others.
enum class Placement { beside_the_file, in_an_open_record_folder };
const char* name_of(Placement placement) {
  return placement == Placement::beside_the_file ? "beside the file" : "in an open record folder";
}

// In a shared sticky folder the victim keeps a hard-linked file, and a file the attacker may
// write. The attacker links that file under a record's name and fills it with a record, its
// checksum computed as anyone can, that would turn the first into his bytes.
TEST(PlantedRecords, ARecordPlantedByAnotherUserNeverWritesIntoTheFile) {
  for (const Placement placement :
       {Placement::beside_the_file, Placement::in_an_open_record_folder}) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const fs::path shared = dir.path() / "shared";
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    const std::string figure = shared / "figure.json";
    const std::string notes = shared / "open-notes.txt";
    const std::string truth = "victim's true bytes\n";
    const fs::path data = dir.path() / "victim-data";
    fs::create_directories(data);
    ::chown(data.c_str(), kVictim, kVictim);
    const SaveRecords records{data / "kept-saves"};
    const std::optional<std::string> made = as_user(kVictim, [&] {
      spit(figure, truth);
      ::chmod(figure.c_str(), 0644);
      fs::create_hard_link(figure, shared / "figure-copy.json");
      spit(notes, "notes anyone may write\n");
      ::chmod(notes.c_str(), 0666);
      if (placement == Placement::in_an_open_record_folder) {
        fs::create_directories(records.folder);
        ::chmod(records.folder.c_str(), 0777);
      }
      return std::string("made");
    });
    if (made == "skipped") GTEST_SKIP() << "no other user can be taken here";
    ASSERT_EQ(made, "made");
    const std::optional<std::string> planted = as_user(kAttacker, [&] {
      std::string old = truth;
      old[0] = 'Z';
      const std::string fresh = "vATTACKER CHOSEN BYTES";
      std::string record = name_beside(figure);
      std::string bytes = forged_record(inode_and_birth(figure), old, fresh);
      if (placement == Placement::in_an_open_record_folder) {
        const int fd = ::open(figure.c_str(), O_RDONLY | O_CLOEXEC);
        const std::optional<FileIdentity> id = identity_of(fd);
        ::close(fd);
        if (!id) return std::string("no identity");
        record = records.folder + "/" + kept_record_name(id->key);
        const int scratch = ::memfd_create("record", MFD_CLOEXEC);
        if (scratch < 0) return std::string("no scratch file");
        write_kept_record(scratch, *id, figure, from_memory(as_bytes(old)),
                          from_memory(as_bytes(fresh)));
        bytes = std::string(static_cast<std::size_t>(::lseek(scratch, 0, SEEK_END)), '\0');
        ::pread(scratch, bytes.data(), bytes.size(), 0);
        ::close(scratch);
      }
      if (::link(notes.c_str(), record.c_str()) != 0) {
        return "link: " + std::string(std::strerror(errno));
      }
      std::ofstream(record, std::ios::binary | std::ios::trunc) << bytes;
      return std::string("planted");
    });
    ASSERT_EQ(planted, "planted") << name_of(placement);
    const std::optional<std::string> seen = as_user(kVictim, [&] {
      std::string report = "read answers " + read_text(figure, records);
      report += "file holds " + slurp(figure);
      save_text(shared / "other.json", "{}", records);
      report += "after a save beside it, file holds " + slurp(figure);
      save_text(figure, "saved\n", records);
      return report + "after a save of it, file holds " + slurp(figure);
    });
    EXPECT_EQ(seen, "read answers " + truth + "file holds " + truth +
                        "after a save beside it, file holds " + truth +
                        "after a save of it, file holds saved\n")
        << name_of(placement);
  }
}

// Bytes this process has read so far, by any call.
std::uint64_t bytes_read() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// What a read of `path` reads, measured in a child.
std::uint64_t cost_of_reading(const std::string& path, const SaveRecords& records) {
  const std::optional<std::string> cost = answer_of_child([&] {
    const std::uint64_t before = bytes_read();
    read_text(path, records);
    return std::to_string(bytes_read() - before);
  });
  return cost ? std::stoull(*cost) : ~std::uint64_t{0};
}

// Leaves the record of an in-place save of `fresh` into `path`, as a save killed once its record
// is on disk does.
void killed_after_its_record(const std::string& path, const std::string& fresh,
                             const SaveRecords& records) {
  const pid_t child = ::fork();
  if (child == 0) {
    watch_in_place_steps([](InPlaceStep step, int) {
      if (step == InPlaceStep::kept) ::raise(SIGKILL);
    });
    save_bytes_to_path(path, as_bytes(fresh), records);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
}

std::string only_record_in(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (is_kept_copy_name(entry.path().filename().string())) return entry.path();
  }
  return {};
}

// 2 GiB of holes where a record is looked for, between the head and the end of one; a read of a
// small file reads about what a plain read does.
TEST(PlantedRecords, AHugeFileUnderARecordNameCostsAReadOfTheFileLittle) {
  TempDir dir;
  constexpr std::uint64_t kHuge = std::uint64_t{2} << 30;
  const std::string text = "{\"a\": 13}\n";
  const SaveRecords records{dir / "records"};
  // In the form the editor once looked for beside the file, its sizes adding up to its length;
  // or a record of ours grown past the length its head declares.
  enum class Huge { old_form_beside, ours_grown_by_holes };
  for (const Huge huge : {Huge::old_form_beside, Huge::ours_grown_by_holes}) {
    const std::string figure = dir / "figure.json";
    fs::remove(figure);
    spit(figure, text);
    const std::uint64_t plain = cost_of_reading(figure, records);
    std::string record;
    std::string head;
    if (huge == Huge::old_form_beside) {
      record = name_beside(figure);
      head = forged_record(inode_and_birth(figure), "", "");
      put_u64(head, 40, kHuge - 80);
    } else {
      fs::create_hard_link(figure, dir / "second-name.json");
      killed_after_its_record(figure, "{\"b\": 14}\n", records);
      fs::remove(dir / "second-name.json");
      record = only_record_in(records.folder);
      ASSERT_FALSE(record.empty());
      head = slurp(record);
    }
    const std::string trailer = head.substr(head.size() - 16);
    head.resize(head.size() - 16);
    spit(record, head);
    fs::resize_file(record, kHuge);
    std::fstream(record, std::ios::binary | std::ios::in | std::ios::out)
            .seekp(static_cast<std::streamoff>(kHuge - 16))
        << trailer;
    const std::uint64_t cost = cost_of_reading(figure, records);
    EXPECT_LE(cost, 4 * plain + 65536)
        << static_cast<int>(huge) << ": a plain read reads " << plain << " bytes";
    EXPECT_EQ(slurp(figure), text);
    fs::remove(record);
  }
}

}  // namespace
}  // namespace lumivex
