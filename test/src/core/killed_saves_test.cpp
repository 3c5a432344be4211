// A save killed at any step of writing a file in place is put right by the next read of the file
// or save in its folder, from the record it kept, and only over what that save itself left: a
// completed save, another program's edit and a file that took the inode stay as they are, and a
// file of the record's name that is not a whole record of ours is never applied.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "child_answer.h"
#include "core/file_save.h"
#include "core/kept_copy.h"
#include "core/native_commands.h"
#include "record_commands.h"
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
  std::string folder;   // where the save names the file
  std::string saved;    // that name
  std::string other;    // its second hard link, in another folder
  SaveRecords records;  // where the saves keep their records
};

Files make_files(const fs::path& root, const std::string& old) {
  fs::remove_all(root);
  fs::create_directories(root / "real");
  fs::create_directories(root / "elsewhere");
  Files files{root / "real", root / "real" / "figure.json", root / "elsewhere" / "second.json",
              SaveRecords{root / "data" / "kept-saves"}};
  spit(files.saved, old);
  fs::create_hard_link(files.saved, files.other);
  return files;
}

// Kills a child at `step` of an in-place save of `fresh` into the file.
void killed_save(const Files& files, const std::string& fresh, InPlaceStep step) {
  kill_at = step;
  torn_bytes = fresh;
  const pid_t child = ::fork();
  if (child == 0) {
    watch_in_place_steps(kill_here);
    save_bytes_to_path(files.saved,
                       std::span(reinterpret_cast<const std::uint8_t*>(fresh.data()), fresh.size()),
                       files.records);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
}

std::vector<std::string> ours_in(const std::string& folder) {
  std::vector<std::string> found;
  if (!fs::is_directory(folder)) return found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (is_save_temp_name(name) || is_kept_copy_name(name)) found.push_back(entry.path());
  }
  return found;
}

std::string record_of(const Files& files) {
  for (const std::string& path : ours_in(files.records.folder)) {
    if (is_kept_copy_name(fs::path(path).filename().string())) return path;
  }
  return {};
}

// Temporary files and records of ours, beside the file and in the record folder.
std::size_t leftovers(const Files& files) {
  return ours_in(files.folder).size() + ours_in(files.records.folder).size();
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
// file system gives it out again within a few tries; whether it did.
bool made_in_place_of(const Files& files, const std::string& bytes) {
  struct stat was {};
  ::stat(files.saved.c_str(), &was);
  fs::remove(files.saved);
  fs::remove(files.other);
  for (int attempt = 0; attempt < 20; ++attempt) {
    spit(files.saved, bytes);
    struct stat now {};
    if (::stat(files.saved.c_str(), &now) == 0 && now.st_ino == was.st_ino) return true;
    const std::string spare = files.folder + "/spare-" + std::to_string(attempt);
    fs::rename(files.saved, spare);
  }
  // The inode went elsewhere (other processes take inodes too): the file is made on another one.
  spit(files.saved, bytes);
  return false;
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
        killed_save(files, fresh, step);
        return slurp(files.saved);
      };
      auto outcome = [&](const Files& files, const std::string& left) {
        return seen(slurp(files.saved), old, fresh, left) + ", other name " +
               seen(slurp(files.other), old, fresh, left) + ", " +
               std::to_string(leftovers(files)) + " left\n";
      };

      {  // the next save of another file in the folder
        const Files files = make_files(dir.path() / "case", old);
        const std::string left = left_by_kill(files);
        EXPECT_FALSE(record_of(files).empty()) << at;
        save_text(files.folder + "/picture-notes.txt", "notes", files.records);
        got << at << ", then a save beside it: " << outcome(files, left);
        expected << at << ", then a save beside it: " << put_right << ", other name " << put_right
                 << ", 0 left\n";
      }
      {  // a read of the file answers it put right
        const Files files = make_files(dir.path() / "case", old);
        const std::string left = left_by_kill(files);
        const std::string answer = read_text(files.saved, files.records);
        got << at << ", then a read: answers " << seen(answer, old, fresh, left) << "; "
            << outcome(files, left);
        expected << at << ", then a read: answers " << put_right << "; " << put_right
                 << ", other name " << put_right << ", 0 left\n";
      }
      {  // another program's edit through the other name is kept
        const Files files = make_files(dir.path() / "case", old);
        const std::string left = left_by_kill(files);
        std::ofstream(files.other, std::ios::app) << edit;
        save_text(files.folder + "/picture-notes.txt", "notes", files.records);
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
        const bool reused = made_in_place_of(files, replacement);
        const std::string made = slurp(files.saved);
        save_text(files.folder + "/picture-notes.txt", "notes", files.records);
        const std::string answer = read_text(files.saved, files.records);
        got << at << ", then another file in its place: "
            << (slurp(files.saved) == made && answer == made ? "untouched" : "changed") << ", "
            << leftovers(files) << " left\n";
        // A file on another inode leaves the killed one's file possibly alive under another name:
        // its record waits for it.
        expected << at << ", then another file in its place: untouched, " << (reused ? 0 : 1)
                 << " left\n";
      }
      for (const Stranger stranger :
           {Stranger::empty, Stranger::sparse, Stranger::cut_record, Stranger::changed_record}) {
        const Files files = make_files(dir.path() / "case", old);
        const std::string left = left_by_kill(files);
        put_stranger(record_of(files), stranger);
        save_text(files.folder + "/picture-notes.txt", "notes", files.records);
        read_text(files.saved, files.records);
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
  killed_save(files, fresh, InPlaceStep::writing);
  const std::string left = slurp(files.saved);
  const std::string victim = files.folder + "/victim.json";
  spit(victim, left);
  const int fd = ::open(victim.c_str(), O_RDONLY | O_CLOEXEC);
  const std::optional<FileIdentity> id = identity_of(fd);
  ::close(fd);
  ASSERT_TRUE(id);
  fs::rename(record_of(files), files.records.folder + "/" + kept_record_name(id->key));
  fs::remove(files.saved);
  fs::remove(files.other);
  EXPECT_EQ(read_text(victim, files.records), left);
  save_text(files.folder + "/picture-notes.txt", "notes", files.records);
  EXPECT_EQ(slurp(victim), left);
  EXPECT_EQ(leftovers(files), 0u);
}

// Runs `body` in a child as an ordinary user, so that file modes bind; as that user where this
// runs as the superuser. Nothing where the child could not take that user.
std::optional<std::string> as_ordinary_user(uid_t uid, const std::function<std::string()>& body) {
  return answer_of_child([&]() -> std::string {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
                             ::setresuid(uid, uid, uid) != 0)) {
      return "skipped";
    }
    return body();
  });
}

// Whatever name the killed save's file is reached by, and wherever it went since, a read answers
// it old or new whole, never torn text as a success; one that cannot be written is answered as
// incomplete until it can be.
TEST(KilledSaves, EachKillIsPutRightThroughAnyNameOfTheFile) {
  TempDir dir;
  std::ostringstream got;
  std::ostringstream expected;
  constexpr uid_t kOrdinary = 12345;
  // The ordinary user's own folder.
  ::chmod(dir.path().c_str(), 0755);
  const fs::path own = dir.path() / "own";
  fs::create_directories(own);
  if (::geteuid() == 0) ::chown(own.c_str(), kOrdinary, kOrdinary);
  for (const Sizes sizes : {Sizes{3000, 5000}, Sizes{6000, 2500}}) {
    const std::string old = text(sizes.old_size, "abcdefghij");
    const std::string fresh = text(sizes.new_size, "KLMNOPQRSTUVW");
    for (const InPlaceStep step : kSteps) {
      const std::string at = std::to_string(sizes.old_size) + " to " +
                             std::to_string(sizes.new_size) + " bytes, killed " + name_of(step);
      const std::string put_right = step == InPlaceStep::kept ? "old" : "new";
      const bool torn = step == InPlaceStep::writing ||
                        (step == InPlaceStep::written && sizes.new_size < sizes.old_size);
      const fs::path root = dir.path() / "case";
      auto left_by_kill = [&](const Files& files) {
        killed_save(files, fresh, step);
        return slurp(files.saved);
      };
      auto answer = [&](const std::string& text, const std::string& left) {
        if (text.starts_with("(read failed: ") && text.find("incomplete") != std::string::npos) {
          return std::string("refused as incomplete");
        }
        return seen(text, old, fresh, left);
      };
      {  // read through the other name
        const Files files = make_files(root, old);
        const std::string left = left_by_kill(files);
        got << at << ", read through the other name: answers "
            << answer(read_text(files.other, files.records), left) << "; "
            << seen(slurp(files.saved), old, fresh, left) << ", " << leftovers(files) << " left\n";
        expected << at << ", read through the other name: answers " << put_right << "; "
                 << put_right << ", 0 left\n";
      }
      {  // a start, the file still under the name it was saved under
        const Files files = make_files(root, old);
        const std::string left = left_by_kill(files);
        settle_kept_saves(files.records);
        got << at << ", then a start: " << seen(slurp(files.other), old, fresh, left) << ", "
            << leftovers(files) << " left\n";
        expected << at << ", then a start: " << put_right << ", 0 left\n";
      }
      // The file leaves the folder it was saved in by a move, a deletion of that name, or
      // another program's file put in its place; a save there, then a read through its new name.
      enum Move { moved, deleted, replaced };
      const char* moves[] = {"moved to another folder", "that name deleted",
                             "that name replaced by another file"};
      for (const Move how : {moved, deleted, replaced}) {
        const char* move = moves[how];
        const Files files = make_files(root, old);
        const std::string left = left_by_kill(files);
        std::string reached = files.other;
        if (how == moved) {
          fs::create_directories(root / "moved");
          reached = root / "moved" / "figure.json";
          fs::rename(files.saved, reached);
        } else if (how == deleted) {
          fs::remove(files.saved);
        } else {
          spit(files.folder + "/incoming.json", "{\"another\": \"file\"}");
          fs::rename(files.folder + "/incoming.json", files.saved);
        }
        save_text(files.folder + "/picture-notes.txt", "notes", files.records);
        got << at << ", " << move << ", a save there, then a read: answers "
            << answer(read_text(reached, files.records), left) << "; "
            << seen(slurp(reached), old, fresh, left) << "\n";
        expected << at << ", " << move << ", a save there, then a read: answers " << put_right
                 << "; " << put_right << "\n";
      }
      {  // a file that cannot be written, then can again
        const std::optional<std::string> report = as_ordinary_user(kOrdinary, [&] {
          std::ostringstream out;
          const Files files = make_files(own / "case", old);
          const std::string left = left_by_kill(files);
          ::chmod(files.saved.c_str(), 0444);
          out << "answers " << answer(read_text(files.saved, files.records), left) << "; "
              << seen(slurp(files.saved), old, fresh, left);
          ::chmod(files.saved.c_str(), 0644);
          out << "; writable again, answers " << answer(read_text(files.saved, files.records), left)
              << "; " << seen(slurp(files.saved), old, fresh, left);
          fs::remove_all(own / "case");
          return out.str();
        });
        if (report == "skipped") GTEST_SKIP() << "no ordinary user can be taken here";
        got << at << ", read-only: " << report.value_or("(the child did not end)") << "\n";
        expected << at << ", read-only: answers "
                 << (torn ? "refused as incomplete; as the kill left it"
                          : put_right + "; " + put_right)
                 << "; writable again, answers " << put_right << "; " << put_right << "\n";
      }
    }
  }
  EXPECT_EQ(got.str(), expected.str());
}

// Records whose files are not found under the names they were saved under wait for a read through
// another name, but not for ever: a month, and 64 of them at most.
TEST(KilledSaves, RecordsOfFilesNotFoundAreKeptAMonthAndSixtyFourAtMost) {
  TempDir dir;
  const SaveRecords records{dir.path() / "data" / "kept-saves"};
  const std::string old = text(3000, "abcdefghij");
  const std::string fresh = text(5000, "KLMNOPQRSTUVW");
  fs::create_directories(dir.path() / "moved");
  int made = 0;
  auto killed_then_moved = [&](int count) {
    for (int i = 0; i < count; ++i, ++made) {
      Files files = make_files(dir.path() / ("case-" + std::to_string(made)), old);
      files.records = records;
      killed_save(files, fresh, InPlaceStep::writing);
      fs::rename(files.saved, dir.path() / "moved" / (std::to_string(made) + ".json"));
    }
  };
  auto records_left = [&] { return ours_in(records.folder).size(); };
  std::ostringstream got;
  killed_then_moved(3);
  settle_kept_saves(records);
  got << "3 not found: " << records_left() << " left; ";
  const std::string aged = ours_in(records.folder).front();
  const timespec month_ago[2] = {{std::time(nullptr) - 31 * 24 * 60 * 60, 0},
                                 {std::time(nullptr) - 31 * 24 * 60 * 60, 0}};
  ::utimensat(AT_FDCWD, aged.c_str(), month_ago, 0);
  settle_kept_saves(records);
  got << "one a month old: " << records_left() << " left; ";
  killed_then_moved(70);
  settle_kept_saves(records);
  got << "72 not found: " << records_left() << " left";
  EXPECT_EQ(got.str(), "3 not found: 3 left; one a month old: 2 left; 72 not found: 64 left");
}

// A record whose file is found under its saved name waits until the file can be put right,
// however many such records there are: more than the 64 kept of files not found.
TEST(KilledSaves, RecordsOfFilesFoundStayUntilSettledHoweverManyThereAre) {
  TempDir dir;
  constexpr uid_t kOrdinary = 12345;
  constexpr int kFiles = 66;
  ::chmod(dir.path().c_str(), 0755);
  const fs::path own = dir.path() / "own";
  fs::create_directories(own);
  if (::geteuid() == 0) ::chown(own.c_str(), kOrdinary, kOrdinary);
  const std::string old = text(3000, "abcdefghij");
  const std::string fresh = text(5000, "KLMNOPQRSTUVW");
  const std::optional<std::string> report = as_ordinary_user(kOrdinary, [&] {
    const SaveRecords records{own / "data" / "kept-saves"};
    std::vector<Files> all;
    for (int i = 0; i < kFiles; ++i) {
      Files files = make_files(own / ("case-" + std::to_string(i)), old);
      files.records = records;
      killed_save(files, fresh, InPlaceStep::writing);
      ::chmod(files.saved.c_str(), 0444);
      all.push_back(files);
    }
    auto count = [&](const std::string& what) {
      int refused = 0;
      int torn = 0;
      int whole = 0;
      for (const Files& files : all) {
        const std::string answer = read_text(files.saved, files.records);
        if (answer.starts_with("(read failed: ") &&
            answer.find("incomplete") != std::string::npos) {
          ++refused;
        } else if (answer == fresh) {
          ++whole;
        } else {
          ++torn;
        }
      }
      return what + ": " + std::to_string(refused) + " refused as incomplete, " +
             std::to_string(torn) + " torn, " + std::to_string(whole) + " new";
    };
    settle_kept_saves(records);
    std::string out = count("read-only, after a start");
    for (const Files& files : all) ::chmod(files.saved.c_str(), 0644);
    settle_kept_saves(records);
    out += "; " + count("writable again, after a start");
    return out;
  });
  if (report == "skipped") GTEST_SKIP() << "no ordinary user can be taken here";
  EXPECT_EQ(report,
            "read-only, after a start: 66 refused as incomplete, 0 torn, 0 new; "
            "writable again, after a start: 0 refused as incomplete, 0 torn, 66 new");
}

}  // namespace
}  // namespace lumivex
