// A save killed at any step of writing a file in place is put right by the next read of the file
// or save in its folder, from the record it kept, and only over what that save itself left: a
// completed save, another program's edit and a file that took the inode stay as they are, and a
// file of the record's name that is not a whole record of ours is never applied.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_save.h"
#include "core/native_commands.h"
#include "temp_dir.h"

namespace lumivex {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A kill part-way through the write leaves this many new bytes, then the old ones.
constexpr std::size_t kTornAt = 2000;

InPlaceStep kill_at = InPlaceStep::kept;
std::string torn_bytes;

void kill_here(InPlaceStep step, int fd) {
  if (step != kill_at) return;
  if (step == InPlaceStep::writing) {
    if (::pwrite(fd, torn_bytes.data(), kTornAt, 0) != static_cast<ssize_t>(kTornAt)) ::_exit(3);
  }
  ::raise(SIGKILL);
}

const char* name_of(InPlaceStep step) {
  switch (step) {
    case InPlaceStep::kept:
      return "after the record is on disk";
    case InPlaceStep::writing:
      return "during the write";
    case InPlaceStep::written:
      return "after the write";
    case InPlaceStep::cut:
      return "after the cut";
    case InPlaceStep::synced:
      return "after the sync";
    case InPlaceStep::dropping:
      return "before the record is removed";
  }
  return "";
}

std::string text(std::size_t size, std::string_view letters) {
  std::string bytes(size, ' ');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = letters[(i * 7 + i / 13) % letters.size()];
  return bytes;
}

struct Files {
  std::string folder;  // where the save names the file
  std::string saved;   // that name
  std::string other;   // its second hard link, in another folder
};

Files make_files(const fs::path& root, const std::string& old) {
  fs::remove_all(root);
  fs::create_directories(root / "real");
  fs::create_directories(root / "elsewhere");
  Files files{root / "real", root / "real" / "figure.json", root / "elsewhere" / "second.json"};
  spit(files.saved, old);
  fs::create_hard_link(files.saved, files.other);
  return files;
}

// Kills a child at `step` of an in-place save of `fresh` into `path`.
void killed_save(const std::string& path, const std::string& fresh, InPlaceStep step) {
  kill_at = step;
  torn_bytes = fresh;
  const pid_t child = ::fork();
  if (child == 0) {
    watch_in_place_steps(kill_here);
    save_bytes_to_path(
        path, std::span(reinterpret_cast<const std::uint8_t*>(fresh.data()), fresh.size()));
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
}

std::string record_in(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (is_kept_copy_name(entry.path().filename().string())) return entry.path();
  }
  return {};
}

std::size_t leftovers_in(const std::string& folder) {
  std::size_t n = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (is_save_temp_name(name) || is_kept_copy_name(name)) ++n;
  }
  return n;
}

void save_text(const std::string& path, const std::string& content) {
  CommandCall c{
      "save_text_file", {{"path", path}, {"content", content}}, [](json) {}, [](std::string) {}};
  ChunkedSaves saves;
  handle_native_command(c, saves);
}

std::string read_text(const std::string& path) {
  std::optional<std::string> answer;
  CommandCall c{"read_text_file",
                {{"path", path}},
                [&](json v) { answer = v.is_string() ? v.get<std::string>() : "(not text)"; },
                [&](std::string e) { answer = "(" + e + ")"; }};
  ChunkedSaves saves;
  handle_native_command(c, saves);
  return answer.value_or("(no answer)");
}

// What a file holds, in words.
std::string seen(const std::string& bytes, const std::string& old, const std::string& fresh,
                 const std::string& left) {
  if (bytes == old) return "old";
  if (bytes == fresh) return "new";
  if (bytes == left) return "as the kill left it";
  return "other (" + std::to_string(bytes.size()) + " bytes)";
}

// What the user would bring in by hand under the record's name.
enum class Stranger { empty, sparse, cut_record, changed_record };
const char* name_of(Stranger s) {
  switch (s) {
    case Stranger::empty:
      return "an empty file";
    case Stranger::sparse:
      return "a 200 MB sparse file";
    case Stranger::cut_record:
      return "the record cut short";
    case Stranger::changed_record:
      return "the record with a byte changed";
  }
  return "";
}

void put_stranger(const std::string& record, Stranger s) {
  const std::string whole = slurp(record);
  fs::remove(record);
  std::string bytes;
  if (s == Stranger::cut_record) bytes = whole.substr(0, whole.size() - 1);
  if (s == Stranger::changed_record) {
    bytes = whole;
    bytes[bytes.size() / 2] ^= 1;
  }
  spit(record, bytes);
  if (s == Stranger::sparse) fs::resize_file(record, 200u << 20);
}

// Deletes the file by both names and makes another in its place, on the same inode where the
// file system gives it out again within a few tries.
void made_in_place_of(const Files& files, const std::string& bytes) {
  struct stat was {};
  ::stat(files.saved.c_str(), &was);
  fs::remove(files.saved);
  fs::remove(files.other);
  for (int attempt = 0; attempt < 20; ++attempt) {
    spit(files.saved, bytes);
    struct stat now {};
    if (::stat(files.saved.c_str(), &now) == 0 && now.st_ino == was.st_ino) return;
    const std::string spare = files.folder + "/spare-" + std::to_string(attempt);
    fs::rename(files.saved, spare);
  }
}

struct Sizes {
  std::size_t old_size;
  std::size_t new_size;
};

constexpr InPlaceStep kSteps[] = {InPlaceStep::kept, InPlaceStep::written, InPlaceStep::writing,
                                  InPlaceStep::cut,  InPlaceStep::synced,  InPlaceStep::dropping};

TEST(KilledSaves, EachKillIsPutRightWithoutUndoingAnythingWrittenSince) {
  TempDir dir;
  std::ostringstream got;
  std::ostringstream expected;
  const std::string edit = "\n{\"added\": \"by another program\"}\n";
  for (const Sizes sizes : {Sizes{3000, 5000}, Sizes{6000, 2500}}) {
    const std::string old = text(sizes.old_size, "abcdefghij");
    const std::string fresh = text(sizes.new_size, "KLMNOPQRSTUVW");
    for (const InPlaceStep step : kSteps) {
      const std::string at = std::to_string(sizes.old_size) + " to " +
                             std::to_string(sizes.new_size) + " bytes, killed " + name_of(step);
      // Killed before a byte was written the old file stays; killed later the save is finished.
      const std::string put_right = step == InPlaceStep::kept ? "old" : "new";
      auto left_by_kill = [&](const Files& files) {
        killed_save(files.saved, fresh, step);
        return slurp(files.saved);
      };
      auto outcome = [&](const Files& files, const std::string& left) {
        return seen(slurp(files.saved), old, fresh, left) + ", other name " +
               seen(slurp(files.other), old, fresh, left) + ", " +
               std::to_string(leftovers_in(files.folder)) + " left\n";
      };

      {  // the next save of another file in the folder
        const Files files = make_files(dir.path() / "case", old);
        const std::string left = left_by_kill(files);
        EXPECT_FALSE(record_in(files.folder).empty()) << at;
        save_text(files.folder + "/picture-notes.txt", "notes");
        got << at << ", then a save beside it: " << outcome(files, left);
        expected << at << ", then a save beside it: " << put_right << ", other name " << put_right
                 << ", 0 left\n";
      }
      {  // a read of the file answers it put right
        const Files files = make_files(dir.path() / "case", old);
        const std::string left = left_by_kill(files);
        const std::string answer = read_text(files.saved);
        got << at << ", then a read: answers " << seen(answer, old, fresh, left) << "; "
            << outcome(files, left);
        expected << at << ", then a read: answers " << put_right << "; " << put_right
                 << ", other name " << put_right << ", 0 left\n";
      }
      {  // another program's edit through the other name is kept
        const Files files = make_files(dir.path() / "case", old);
        const std::string left = left_by_kill(files);
        std::ofstream(files.other, std::ios::app) << edit;
        save_text(files.folder + "/picture-notes.txt", "notes");
        got << at
            << ", then an edit elsewhere and a save beside it: " << outcome(files, left + edit);
        expected << at << ", then an edit elsewhere and a save beside it: "
                 << "as the kill left it, other name as the kill left it, 0 left\n";
      }
      {  // a file made where the killed one was deleted, its inode reused or not
        const Files files = make_files(dir.path() / "case", old);
        left_by_kill(files);
        // Timestamps come from a coarse clock, so a file made at once on the same inode may well
        // share the birth time too: what it holds tells it apart.
        const std::string replacement = "{\"another\": \"document\"}\n" + old.substr(0, 100);
        made_in_place_of(files, replacement);
        const std::string made = slurp(files.saved);
        save_text(files.folder + "/picture-notes.txt", "notes");
        const std::string answer = read_text(files.saved);
        got << at << ", then another file in its place: "
            << (slurp(files.saved) == made && answer == made ? "untouched" : "changed") << ", "
            << leftovers_in(files.folder) << " left\n";
        expected << at << ", then another file in its place: untouched, 0 left\n";
      }
      for (const Stranger stranger :
           {Stranger::empty, Stranger::sparse, Stranger::cut_record, Stranger::changed_record}) {
        const Files files = make_files(dir.path() / "case", old);
        const std::string left = left_by_kill(files);
        put_stranger(record_in(files.folder), stranger);
        save_text(files.folder + "/picture-notes.txt", "notes");
        read_text(files.saved);
        got << at << ", then " << name_of(stranger)
            << " under the record's name: " << outcome(files, left);
        // Without its record a part-written file stays as the kill left it.
        const std::string kept = step == InPlaceStep::kept ? "old"
                                 : step == InPlaceStep::writing || (step == InPlaceStep::written &&
                                                                    sizes.new_size < sizes.old_size)
                                     ? "as the kill left it"
                                     : "new";
        expected << at << ", then " << name_of(stranger) << " under the record's name: " << kept
                 << ", other name " << kept << ", 0 left\n";
      }
    }
  }
  EXPECT_EQ(got.str(), expected.str());
}

// A record of ours is never taken for another file's: the identity in its name and in its header
// must both be the file's.
TEST(KilledSaves, ARecordRenamedForAnotherFileIsNotApplied) {
  TempDir dir;
  const std::string old = text(3000, "abcdefghij");
  const std::string fresh = text(5000, "KLMNOPQRSTUVW");
  const Files files = make_files(dir.path() / "case", old);
  killed_save(files.saved, fresh, InPlaceStep::writing);
  const std::string left = slurp(files.saved);
  const std::string victim = files.folder + "/victim.json";
  spit(victim, left);
  struct statx sx {};
  ASSERT_EQ(::statx(AT_FDCWD, victim.c_str(), 0, STATX_INO | STATX_BTIME, &sx), 0);
  const std::string record = record_in(files.folder);
  const std::uint64_t birth =
      (sx.stx_mask & STATX_BTIME) != 0
          ? static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec
          : 0;
  fs::rename(record, files.folder + "/.lumivex-nivo-keep-" + std::to_string(sx.stx_ino) + "-" +
                         std::to_string(birth) + ".tmp");
  fs::remove(files.saved);
  fs::remove(files.other);
  EXPECT_EQ(read_text(victim), left);
  save_text(files.folder + "/picture-notes.txt", "notes");
  EXPECT_EQ(slurp(victim), left);
  EXPECT_EQ(leftovers_in(files.folder), 0u);
}

}  // namespace
}  // namespace lumivex
