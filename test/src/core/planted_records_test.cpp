// What others place beside a file never makes the editor write into it, and costs a read of it
// little, whatever its size.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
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
#include "core/native_commands.h"
#include "temp_dir.h"

namespace lumivex {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr uid_t kVictim = 12345;
constexpr uid_t kAttacker = 23456;

std::string read_text(const std::string& path, const SaveRecords& records) {
  std::optional<std::string> answer;
  CommandCall c{"read_text_file",
                {{"path", path}},
                [&](json v) { answer = v.get<std::string>(); },
                [&](std::string e) { answer = "(" + e + ")"; }};
  ChunkedSaves saves;
  handle_native_command(c, saves, records);
  return answer.value_or("(no answer)");
}

void save_text(const std::string& path, const std::string& content, const SaveRecords& records) {
  CommandCall c{
      "save_text_file", {{"path", path}, {"content", content}}, [](json) {}, [](std::string) {}};
  ChunkedSaves saves;
  handle_native_command(c, saves, records);
}

// Runs `body` in a child as `uid`; "skipped" where this process cannot become another user.
std::optional<std::string> as_user(uid_t uid, const std::function<std::string()>& body) {
  return answer_of_child([&]() -> std::string {
    if (::geteuid() != 0 || ::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
        ::setresuid(uid, uid, uid) != 0) {
      return "skipped";
    }
    return body();
  });
}

struct Identity {
  std::uint64_t inode = 0;
  std::uint64_t birth = 0;
};

Identity identity_of(const std::string& path) {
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
  const Identity id = identity_of(path);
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

// In a shared sticky folder the victim keeps a hard-linked file, and a file the attacker may
// write. The attacker links that file beside the first under a record's name and fills it with
// a record that would turn the first into his bytes.
TEST(PlantedRecords, ARecordPlantedByAnotherUserNeverWritesIntoTheFile) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const fs::path shared = dir.path() / "shared";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 01777);
  const std::string figure = shared / "figure.json";
  const std::string truth = "victim's true bytes\n";
  const fs::path data = dir.path() / "victim-data";
  fs::create_directories(data);
  ::chown(data.c_str(), kVictim, kVictim);
  const SaveRecords records{data / "kept-saves"};
  const std::optional<std::string> made = as_user(kVictim, [&] {
    spit(figure, truth);
    ::chmod(figure.c_str(), 0644);
    fs::create_hard_link(figure, shared / "figure-copy.json");
    spit(shared / "open-notes.txt", "notes anyone may write\n");
    ::chmod((shared / "open-notes.txt").c_str(), 0666);
    return std::string("made");
  });
  if (made == "skipped") GTEST_SKIP() << "no other user can be taken here";
  ASSERT_EQ(made, "made");
  const std::optional<std::string> planted = as_user(kAttacker, [&] {
    const std::string record = name_beside(figure);
    if (::link((shared / "open-notes.txt").c_str(), record.c_str()) != 0) {
      return "link: " + std::string(std::strerror(errno));
    }
    std::string old = truth;
    old[0] = 'Z';
    std::ofstream(record, std::ios::binary | std::ios::trunc)
        << forged_record(identity_of(figure), old, "vATTACKER CHOSEN BYTES");
    return std::string("planted");
  });
  ASSERT_EQ(planted, "planted");
  const std::optional<std::string> seen = as_user(kVictim, [&] {
    std::string report = "read answers " + read_text(figure, records);
    report += "file holds " + slurp(figure);
    save_text(shared / "other.json", "{}", records);
    return report + "after a save beside it, file holds " + slurp(figure);
  });
  EXPECT_EQ(seen, "read answers " + truth + "file holds " + truth +
                      "after a save beside it, file holds " + truth);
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

// 2 GiB of holes under a record's name, with the head and the end of a record whose sizes add
// up to its length; a read of a small file beside it reads about what a plain read does.
TEST(PlantedRecords, AHugeFileUnderARecordNameCostsAReadOfTheFileLittle) {
  TempDir dir;
  const std::string figure = dir / "figure.json";
  spit(figure, "{\"a\": 13}\n");
  const SaveRecords records{dir / "records"};
  const std::uint64_t plain = cost_of_reading(figure, records);
  constexpr std::uint64_t kHuge = std::uint64_t{2} << 30;
  const std::string record = name_beside(figure);
  {
    std::string head = forged_record(identity_of(figure), "", "");
    put_u64(head, 40, kHuge - 80);
    spit(record, head.substr(0, 64));
    fs::resize_file(record, kHuge);
    std::fstream end(record, std::ios::binary | std::ios::in | std::ios::out);
    end.seekp(static_cast<std::streamoff>(kHuge - 16));
    end << head.substr(64);
  }
  const std::uint64_t beside = cost_of_reading(figure, records);
  EXPECT_LE(beside, 4 * plain + 65536) << "a plain read reads " << plain << " bytes";
  EXPECT_EQ(slurp(figure), "{\"a\": 13}\n");
}

}  // namespace
}  // namespace lumivex
