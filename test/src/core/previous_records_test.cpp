// Records that the version before this one left of its killed saves are taken over where their
// file is surely the one they were made for and the user's own, and put right as any record;
// where it is not, the torn file is never written and never reads as whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "core/kept_copy.h"
#include "previous_record.h"
#include "record_commands.h"
#include "temp_dir.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;

// That version's save stopped here: its new bytes up to this point, the old ones after it.
constexpr std::size_t kTornAt = 2500;

std::string text(std::size_t size, std::string_view letters) {
  std::string bytes(size, ' ');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = letters[(i * 7 + i / 13) % letters.size()];
  return bytes;
}

std::size_t entries_in(const std::string& folder) {
  std::error_code ec;
  std::size_t count = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++count;
  return count;
}

struct Torn {
  std::string figure;  // the name it was saved under
  std::string second;  // another name of it
  std::string old;
  std::string fresh;
  std::string torn;
};

// A file with two names that a save of the version before left torn, and that version's record.
Torn torn_by_previous_version(const fs::path& root, const std::string& records) {
  fs::create_directories(root);
  Torn files{root / "figure.json", root / "second.json", text(6000, "abcdefghij"),
             text(4000, "KLMNOPQRSTUVW"), ""};
  files.torn = files.fresh.substr(0, kTornAt) + files.old.substr(kTornAt);
  spit(files.figure, files.old);
  fs::create_hard_link(files.figure, files.second);
  // Written over the same inode, as the save wrote in place.
  spit(files.figure, files.torn);
  plant_previous_record(records, previous_identity_of(files.figure), files.figure, files.old,
                        files.fresh);
  return files;
}

std::string seen(const std::string& bytes, const Torn& files) {
  if (bytes == files.old) return "old";
  if (bytes == files.fresh) return "new";
  if (bytes == files.torn) return "torn";
  if (bytes.starts_with("(read failed: ") && bytes.find(" is incomplete, ") != std::string::npos) {
    return "refused as incomplete";
  }
  return "other (" + bytes.substr(0, 60) + ")";
}

struct Way {
  const char* name;
  std::function<std::string(const Torn&, const SaveRecords&)> act;
  const char* expected;
};

TEST(PreviousRecords, ARecordOfTheVersionBeforeIsTakenOverAndItsFilePutRight) {
  const Way ways[] = {
      {"a read through its saved name",
       [](const Torn& f, const SaveRecords& r) { return seen(read_text(f.figure, r), f); },
       "answers new, the file holds new, records left 0"},
      {"a read through its other name",
       [](const Torn& f, const SaveRecords& r) { return seen(read_text(f.second, r), f); },
       "answers new, the file holds new, records left 0"},
      {"a start",
       [](const Torn&, const SaveRecords& r) {
         settle_kept_saves(r);
         return std::string("nothing");
       },
       "answers nothing, the file holds new, records left 0"},
      {"a save beside it",
       [](const Torn& f, const SaveRecords& r) {
         save_text(fs::path(f.figure).parent_path() / "other.json", "{}", r);
         return std::string("nothing");
       },
       "answers nothing, the file holds new, records left 0"},
  };
  for (const Way& way : ways) {
    TempDir dir;
    const SaveRecords records{dir / "kept-saves"};
    const Torn files = torn_by_previous_version(dir.path() / "case", records.folder);
    std::ostringstream got;
    got << "answers " << way.act(files, records) << ", the file holds "
        << seen(slurp(files.figure), files) << ", records left " << entries_in(records.folder);
    EXPECT_EQ(got.str(), way.expected) << way.name;
  }
}

// Taken over, a record is one of the current form, named by the file system's own id and holding
// the file's owner and generation: one over a file that cannot be written now stays, and puts it
// right once it can be.
TEST(PreviousRecords, ARecordTakenOverOfAFileThatCannotBeWrittenWaitsInTheCurrentForm) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const fs::path home = dir.path() / "victim";
  fs::create_directories(home);
  ::chown(home.c_str(), kVictim, kVictim);
  const SaveRecords records{home / "kept-saves"};
  const std::optional<std::string> report = as_user(kVictim, [&] {
    const Torn files = torn_by_previous_version(home / "case", records.folder);
    ::chmod(files.figure.c_str(), 0444);
    std::ostringstream got;
    got << "read-only: a read answers " << seen(read_text(files.figure, records), files);
    const int fd = ::open(files.figure.c_str(), O_RDONLY | O_CLOEXEC);
    const std::optional<FileIdentity> id = identity_of(fd);
    ::close(fd);
    if (!id) return std::string("no identity");
    std::string left;
    for (const auto& entry : fs::directory_iterator(records.folder)) {
      left += entry.path().filename() == kept_record_name(id->key) ? "current" : "other";
    }
    got << ", records left: " << left;
    ::chmod(files.figure.c_str(), 0644);
    got << "; writable: a read answers " << seen(read_text(files.second, records), files)
        << ", records left " << entries_in(records.folder);
    return got.str();
  });
  if (report == "skipped") GTEST_SKIP() << "no ordinary user can be taken here";
  EXPECT_EQ(report,
            "read-only: a read answers refused as incomplete, records left: current; "
            "writable: a read answers new, records left 0");
}

// The file at the record's saved path may be another one now, or another user's: then the record
// writes nothing. A file it may still be, and cannot finish, never reads as whole.
TEST(PreviousRecords, ARecordOfTheVersionBeforeNeverWritesIntoAFileItCannotTellForItsOwn) {
  struct Case {
    const char* name;
    std::function<bool(const Torn&, const std::string& record)> change;
    const char* expected;
  };
  const Case cases[] = {
      {"a file of another user",
       [](const Torn& f, const std::string&) {
         return ::chown(f.figure.c_str(), kAttacker, kAttacker) == 0;
       },
       "read answers refused as incomplete, then the file holds torn, records left 1; "
       "after a start the file holds torn, records left 1"},
      {"a later file on the inode",
       [](const Torn& f, const std::string& record) {
         PreviousIdentity id = previous_identity_of(f.figure);
         const std::string made_for = fs::path(record).parent_path() / previous_record_name(id);
         // The record's file was born a moment before the file on its inode now.
         ++id.birth;
         fs::remove(made_for);
         plant_previous_record(fs::path(record).parent_path(), id, f.figure, f.old, f.fresh);
         return true;
       },
       "read answers torn, then the file holds torn, records left 1; "
       "after a start the file holds torn, records left 0"},
      {"a record its checksum does not close",
       [](const Torn&, const std::string& record) {
         std::string bytes = slurp(record);
         bytes[bytes.size() - 100] ^= 1;
         spit(record, bytes);
         return true;
       },
       "read answers torn, then the file holds torn, records left 0; "
       "after a start the file holds torn, records left 0"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const SaveRecords records{dir / "kept-saves"};
    const Torn files = torn_by_previous_version(dir.path() / "case", records.folder);
    const std::string record =
        records.folder + "/" + previous_record_name(previous_identity_of(files.figure));
    if (!c.change(files, record)) GTEST_SKIP() << "files cannot be given to another user here";
    std::ostringstream got;
    got << "read answers " << seen(read_text(files.figure, records), files)
        << ", then the file holds " << seen(slurp(files.figure), files) << ", records left "
        << entries_in(records.folder) << "; ";
    settle_kept_saves(records);
    got << "after a start the file holds " << seen(slurp(files.figure), files) << ", records left "
        << entries_in(records.folder);
    EXPECT_EQ(got.str(), c.expected) << c.name;
  }
}

// Those whose files are not found under their saved names wait for a read through another name
// as the current records do: a month, and 64 of them at most.
TEST(PreviousRecords, RecordsOfTheVersionBeforeWhoseFilesAreNotFoundAreKeptAMonthAnd64AtMost) {
  TempDir dir;
  const SaveRecords records{dir / "kept-saves"};
  int made = 0;
  auto plant = [&](int count) {
    for (int i = 0; i < count; ++i, ++made) {
      const PreviousIdentity id{2049, 7000u + static_cast<unsigned>(made),
                                1700000000000000000u + static_cast<unsigned>(made)};
      plant_previous_record(records.folder, id, dir / ("moved-" + std::to_string(made) + ".json"),
                            "old", "new");
    }
  };
  std::ostringstream got;
  plant(3);
  settle_kept_saves(records);
  got << "3 not found: " << entries_in(records.folder) << " left; ";
  const std::string aged =
      records.folder + "/" + previous_record_name({2049, 7000, 1700000000000000000u});
  const std::time_t month_ago = std::time(nullptr) - 31 * 24 * 60 * 60;
  const timespec times[2] = {{month_ago, 0}, {month_ago, 0}};
  ::utimensat(AT_FDCWD, aged.c_str(), times, 0);
  settle_kept_saves(records);
  got << "one a month old: " << entries_in(records.folder) << " left; ";
  plant(70);
  settle_kept_saves(records);
  got << "72 not found: " << entries_in(records.folder) << " left";
  EXPECT_EQ(got.str(), "3 not found: 3 left; one a month old: 2 left; 72 not found: 64 left");
}

}  // namespace
}  // namespace lumivex
