// Saves keep the old file whole until the new one is complete, and leave nothing behind.
#include "core/file_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "core/native_commands.h"
#include "temp_dir.h"

namespace lumivex {
namespace {

using nlohmann::json;

// Returns nothing when the command reported no error, so ASSERT_FALSE(run(...)) asserts success;
// only errors reported before handle_native_command returns are seen.
std::optional<std::string> run(const std::string& command, json args, FileCommandState& saves) {
  std::optional<std::string> error;
  CommandCall c{command, std::move(args), [](json) {}, [&](std::string e) { error = e; }};
  handle_native_command(c, saves);
  return error;
}

// append false starts a save of the path anew, true adds to the save under way; last true finishes
// it and puts the file in place.
json piece(const std::string& path, const std::string& text, bool append, bool last) {
  return {{"path", path},
          {"data", json::binary(std::vector<std::uint8_t>(text.begin(), text.end()))},
          {"append", append},
          {"last", last}};
}

// Looks only at the folder itself, not its subfolders, and counts only names is_save_temp_name
// accepts.
std::vector<std::string> temps_in(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (is_save_temp_name(entry.path().filename().string())) {
      found.push_back(entry.path().filename());
    }
  }
  return found;
}

TEST(ChunkedSave, TheOldFileStaysWholeUntilTheLastPiece) {
  TempDir dir;
  const std::string path = dir / "model.glb";
  spit(path, "old model");
  FileCommandState saves = file_commands(test_records());
  ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "new ", false, false), saves));
  EXPECT_EQ(slurp(path), "old model");
  ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "glb ", true, false), saves));
  EXPECT_EQ(slurp(path), "old model");
  // The pieces so far live in exactly one temporary file beside the target.
  EXPECT_EQ(temps_in(dir.path()).size(), 1u);
  ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "done", true, true), saves));
  EXPECT_EQ(slurp(path), "new glb done");
  EXPECT_TRUE(temps_in(dir.path()).empty());
  // A finished save no longer appears among the open saves.
  EXPECT_TRUE(saves.saves.open.empty());
}

TEST(ChunkedSave, APieceWithoutItsStartFailsAndTouchesNothing) {
  TempDir dir;
  const std::string path = dir / "model.glb";
  spit(path, "old");
  FileCommandState saves = file_commands(test_records());
  // An appending piece with no save started for the path is refused, and the target keeps its
  // content.
  EXPECT_EQ(run("write_binary_file_chunk", piece(path, "x", true, true), saves).value_or(""),
            "open append failed: no save of this file is under way");
  EXPECT_EQ(slurp(path), "old");
  // A new start drops the earlier unfinished save of the same file.
  ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "a", false, false), saves));
  ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "b", false, false), saves));
  ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "c", true, true), saves));
  // The second start dropped "a", so only "b" and "c" make up the file.
  EXPECT_EQ(slurp(path), "bc");
  EXPECT_TRUE(temps_in(dir.path()).empty());
}

// The piece writer is killed at once after its pieces were answered, at any point of the save.
TEST(ChunkedSave, KilledMidSaveTheOldFileSurvivesAndTheNextSaveClearsTheLeftover) {
  TempDir dir;
  const std::string path = dir / "figure.glb";
  const std::string old_content(300000, 'o');
  spit(path, old_content);
  // kill_after runs 1 to 3, so the child is killed after the first, second or third of four pieces
  // and never completes the save.
  for (int kill_after = 1; kill_after <= 3; ++kill_after) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FileCommandState saves = file_commands(test_records());
      // Piece 0 starts the save, pieces 1 and 2 append, and piece 3 appends and finishes it.
      for (int i = 0; i < 4; ++i) {
        if (run("write_binary_file_chunk", piece(path, std::string(100000, 'n'), i > 0, i == 3),
                saves)) {
          ::_exit(1);
        }
        if (i + 1 == kill_after) {
          // Tells the parent the piece was answered, then waits for the kill with the save still
          // open.
          char signal_byte = 1;
          if (::write(ready[1], &signal_byte, 1) != 1) ::_exit(1);
          ::pause();
        }
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    char got = 0;
    // If the child exited early on an error, read sees end of file, returns 0 and the assertion
    // fails.
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child must have died by the signal, not exited on its own.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(slurp(path), old_content) << "killed after piece " << kill_after;
  }
  // A killed save leaves its temporary file, named as ours; each next save there removes it.
  EXPECT_EQ(temps_in(dir.path()).size(), 1u);
  FileCommandState saves = file_commands(test_records());
  // A save of a different file in the same folder is enough to remove the leftover temporary file.
  ASSERT_FALSE(run("save_text_file", {{"path", dir / "other.json"}, {"content", "{}"}}, saves));
  EXPECT_TRUE(temps_in(dir.path()).empty());
  EXPECT_EQ(slurp(path), old_content);
}

TEST(ChunkedSave, AnotherSaveInTheFolderKeepsTheTemporaryFileOfASaveUnderWay) {
  TempDir dir;
  const std::string path = dir / "big.glb";
  FileCommandState first = file_commands(test_records());
  FileCommandState second = file_commands(test_records());
  // The first state's save stays open while a second state saves into the same folder; that save
  // must not remove the first save's temporary file, or the last piece could not complete.
  ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "one", false, false), first));
  ASSERT_FALSE(
      run("save_binary_file", {{"path", dir / "small.png"}, {"data", json::array()}}, second));
  ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "two", true, true), first));
  EXPECT_EQ(slurp(path), "onetwo");
}

TEST(FileSave, NamesOfUpTo255BytesSaveWholeAndInPieces) {
  TempDir dir;
  // 251 'a' characters plus ".glb" give 255 bytes, the usual limit for one name on Linux.
  const std::string name = std::string(251, 'a') + ".glb";
  ASSERT_EQ(name.size(), 255u);
  const std::string japanese = [] {
    std::string n;
    for (int i = 0; i < 83; ++i) n += "ル";  // 249 bytes
    return n + ".png";
  }();
  FileCommandState saves = file_commands(test_records());
  // Each name is saved once whole and once in pieces, replacing the file the whole save made.
  for (const std::string& file : {name, japanese}) {
    const std::string path = dir / file;
    ASSERT_FALSE(run("save_text_file", {{"path", path}, {"content", "whole"}}, saves)) << file;
    EXPECT_EQ(slurp(path), "whole");
    ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "in ", false, false), saves));
    ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "pieces", true, true), saves));
    EXPECT_EQ(slurp(path), "in pieces");
  }
}

// The page drops a save only by starting it anew; saves it left unfinished go first.
TEST(ChunkedSave, TheLeastRecentlyUsedUnfinishedSaveIsDroppedFirst) {
  TempDir dir;
  FileCommandState saves = file_commands(test_records());
  // First by path, started first, but still sending pieces.
  const std::string active = dir / "a-active.glb";
  // The active save is started first, so without the later piece it would be the oldest.
  ASSERT_FALSE(run("write_binary_file_chunk", piece(active, "one ", false, false), saves));
  for (int i = 0; i < 7; ++i) {
    const std::string stale = dir / ("stale-" + std::to_string(i) + ".glb");
    ASSERT_FALSE(run("write_binary_file_chunk", piece(stale, "x", false, false), saves));
  }
  // This piece makes the active save recent again, leaving stale-0 as the least recently used.
  ASSERT_FALSE(run("write_binary_file_chunk", piece(active, "two ", true, false), saves));
  // A ninth start with eight open drops the least recently used save, stale-0.
  ASSERT_FALSE(run("write_binary_file_chunk", piece(dir / "ninth.glb", "9", false, false), saves));
  EXPECT_EQ(saves.saves.open.size(), 8u);
  EXPECT_FALSE(run("write_binary_file_chunk", piece(active, "three", true, true), saves));
  EXPECT_EQ(slurp(active), "one two three");
  // The dropped save can no longer be finished.
  EXPECT_EQ(run("write_binary_file_chunk", piece(dir / "stale-0.glb", "y", true, true), saves)
                .value_or("ok"),
            "open append failed: no save of this file is under way");
  ASSERT_FALSE(run("write_binary_file_chunk", piece(dir / "stale-1.glb", "y", true, true), saves));
  // After this, stale-2 to stale-6 and ninth are still open, which accounts for the six temporary
  // files.
  EXPECT_EQ(slurp(dir / "stale-1.glb"), "xy");
  // The dropped save's temporary file went with it.
  EXPECT_EQ(temps_in(dir.path()).size(), 6u);
}

// What the target is when the last piece comes decides how it is written, not what it was at the
// first piece.
TEST(ChunkedSave, ATargetChangedBetweenPiecesIsWrittenAsItIsAtTheLastPiece) {
  // change runs between the first and the last piece; check verifies the target after the last
  // one.
  struct Case {
    std::string name;
    std::function<void(const TempDir&, const std::string&)> change;
    std::function<void(const TempDir&, const std::string&)> check;
  } cases[] = {
      {"made a link",
       [](const TempDir& dir, const std::string& path) {
         spit(dir / "real.glb", "real");
         std::filesystem::remove(path);
         // The path becomes a link to real.glb, so the save must write through the link and keep
         // it a link.
         std::filesystem::create_symlink(dir / "real.glb", path);
       },
       [](const TempDir& dir, const std::string& path) {
         EXPECT_TRUE(std::filesystem::is_symlink(path));
         EXPECT_EQ(slurp(dir / "real.glb"), "new model");
       }},
      {"given a second name",
       [](const TempDir& dir, const std::string& path) {
         // With a second name the file must keep its identity, so both names see the new content.
         std::filesystem::create_hard_link(path, dir / "second.glb");
       },
       [](const TempDir& dir, const std::string& path) {
         EXPECT_EQ(std::filesystem::hard_link_count(path), 2u);
         EXPECT_EQ(slurp(dir / "second.glb"), "new model");
       }},
      {"made read-only and group-shared",
       [](const TempDir&, const std::string& path) { ::chmod(path.c_str(), 0604); },
       [](const TempDir&, const std::string& path) {
         struct stat st {};
         ASSERT_EQ(::stat(path.c_str(), &st), 0);
         // The permission bits set between the pieces are kept.
         EXPECT_EQ(st.st_mode & 0777, 0604u);
       }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir / "figure.glb";
    spit(path, "old model");
    FileCommandState saves = file_commands(test_records());
    ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "new ", false, false), saves));
    c.change(dir, path);
    ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "model", true, true), saves)) << c.name;
    EXPECT_EQ(slurp(path), "new model") << c.name;
    c.check(dir, path);
    EXPECT_TRUE(temps_in(dir.path()).empty()) << c.name;
  }
  // Turned into a FIFO: refused, and the FIFO stays.
  TempDir dir;
  const std::string path = dir / "figure.glb";
  spit(path, "old model");
  FileCommandState saves = file_commands(test_records());
  ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "new ", false, false), saves));
  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  // A FIFO is refused at the last piece, it is neither opened nor replaced, and the save's
  // temporary file is removed.
  EXPECT_EQ(run("write_binary_file_chunk", piece(path, "model", true, true), saves).value_or("ok"),
            "write failed: " + path + " is not a regular file");
  EXPECT_TRUE(std::filesystem::is_fifo(path));
  EXPECT_TRUE(temps_in(dir.path()).empty());
}

// Answers "(none)" when the attribute is absent or its value does not fit in the 256-byte buffer.
std::string attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(n));
}

TEST(FileSave, AReplacedFileKeepsItsUserAttributes) {
  TempDir dir;
  const std::string path = dir / "figure.json";
  spit(path, "old");
  // Stops the test without failing where user attributes cannot be set.
  if (::setxattr(path.c_str(), "user.origin", "library", 7, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no user attributes";
  }
  // An empty value checks that an attribute of zero length is carried over too.
  ASSERT_EQ(::setxattr(path.c_str(), "user.empty", "", 0, 0), 0);
  FileCommandState saves = file_commands(test_records());
  ASSERT_FALSE(run("save_text_file", {{"path", path}, {"content", "whole"}}, saves));
  EXPECT_EQ(attribute(path, "user.origin"), "library");
  EXPECT_EQ(attribute(path, "user.empty"), "");
  // A new value before the chunked save shows that save copies the attribute as it is at that
  // point.
  ASSERT_EQ(::setxattr(path.c_str(), "user.origin", "pieces", 6, 0), 0);
  ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "in ", false, false), saves));
  ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "pieces", true, true), saves));
  EXPECT_EQ(slurp(path), "in pieces");
  EXPECT_EQ(attribute(path, "user.origin"), "pieces");
  // A new file gets none.
  ASSERT_FALSE(run("save_text_file", {{"path", dir / "new.json"}, {"content", "x"}}, saves));
  EXPECT_EQ(attribute(dir / "new.json", "user.origin"), "(none)");
}

// An access-control list as the kernel stores it in "system.posix_acl_access": a version, then
// (tag, permissions, id) entries in the order user, named users, group, mask, other.
std::string access_list(unsigned named_user) {
  std::string value;
  // Writes the low byte first, so numbers are stored little-endian.
  auto put = [&](std::uint32_t number, int bytes) {
    for (int i = 0; i < bytes; ++i) value.push_back(static_cast<char>(number >> (8 * i)));
  };
  auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  };
  // Entries that name no particular user or group carry kNone as their id.
  constexpr std::uint32_t kNone = 0xffffffff;
  put(2, 4);
  entry(0x01, 6, kNone);       // the owner: rw
  entry(0x02, 6, named_user);  // one more user: rw
  entry(0x04, 4, kNone);       // the group: r
  entry(0x10, 6, kNone);       // the mask: rw
  entry(0x20, 0, kNone);       // others: nothing
  return value;
}

std::string access_list_of(const std::string& path) {
  char value[256];
  const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
  return n < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(n));
}

TEST(FileSave, AReplacedFileKeepsItsAccessControlList) {
  TempDir dir;
  const std::string path = dir / "figure.json";
  spit(path, "old");
  const std::string list = access_list(65534);
  // Stops the test without failing where access-control lists cannot be set.
  if (::setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no access-control lists";
  }
  FileCommandState saves = file_commands(test_records());
  ASSERT_FALSE(run("save_text_file", {{"path", path}, {"content", "whole"}}, saves));
  EXPECT_EQ(slurp(path), "whole");
  EXPECT_EQ(access_list_of(path), list);
  ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "in ", false, false), saves));
  ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "pieces", true, true), saves));
  EXPECT_EQ(slurp(path), "in pieces");
  EXPECT_EQ(access_list_of(path), list);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Owner rw gives 6, the group bits show the mask's rw as 6, and others get 0, hence 0660.
  EXPECT_EQ(st.st_mode & 0777, 0660u);  // the group bits show the mask
  EXPECT_TRUE(temps_in(dir.path()).empty());
}

// A folder of 4,080 bytes: a short name fits the system's limit, the temporary file's would not.
TEST(FileSave, AShortNameInAFolderNearThePathLimitSaves) {
  TempDir dir;
  std::string folder = dir.path();
  // Adds components of at most 200 'd' characters until the folder is exactly 4,080 bytes; room
  // leaves a byte for the slash, so a folder of 3,950 bytes gets a last component of 129.
  while (folder.size() < 4080) {
    const std::size_t room = 4080 - folder.size() - 1;
    folder += "/" + std::string(std::min<std::size_t>(room, 200), 'd');
  }
  ASSERT_EQ(folder.size(), 4080u);
  std::filesystem::create_directories(folder);
  // The full path is 4,087 bytes.
  const std::string path = folder + "/a.json";
  spit(path, "old");
  FileCommandState saves = file_commands(test_records());
  EXPECT_EQ(run("save_text_file", {{"path", path}, {"content", "whole"}}, saves).value_or("ok"),
            "ok");
  EXPECT_EQ(slurp(path), "whole");
  ASSERT_FALSE(run("write_binary_file_chunk", piece(path, "in ", false, false), saves));
  EXPECT_EQ(run("write_binary_file_chunk", piece(path, "pieces", true, true), saves).value_or("ok"),
            "ok");
  EXPECT_EQ(slurp(path), "in pieces");
  // A file that does not exist yet must be creatable at the same depth.
  const std::string fresh = folder + "/b.json";
  EXPECT_EQ(run("save_text_file", {{"path", fresh}, {"content", "new"}}, saves).value_or("ok"),
            "ok");
  EXPECT_EQ(slurp(fresh), "new");
  EXPECT_TRUE(temps_in(folder).empty());
}

// Runs `body` in a child process without the superuser's rights over file modes.
bool as_ordinary_user(const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The group is changed before the user, because after setuid the process may no longer change
    // its group; exit status 2 means dropping rights failed and 1 that the body answered false.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // True only when the child exited normally with status 0.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileSave, AWritableFileInAFolderThatRefusesNewFilesIsWrittenInPlace) {
  TempDir dir;
  const std::filesystem::path folder = dir.path() / "locked";
  std::filesystem::create_directory(folder);
  const std::string path = folder / "figure.json";
  spit(path, "old");
  // As superuser the files and folders are given to the user the child switches to, so that user
  // can write the file.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  ::chmod(path.c_str(), 0644);
  ::chmod(folder.c_str(), 0555);
  const std::string chunked = folder / "figure.json";
  EXPECT_TRUE(as_ordinary_user([&] {
    FileCommandState saves = file_commands(test_records());
    if (run("save_text_file", {{"path", path}, {"content", "whole"}}, saves)) return false;
    if (slurp(path) != "whole") return false;
    if (run("write_binary_file_chunk", piece(chunked, "in ", false, false), saves)) return false;
    // The folder refuses new files, yet the target keeps its old content until the last piece.
    if (slurp(path) != "whole") return false;  // held until the last piece
    if (run("write_binary_file_chunk", piece(chunked, "pieces", true, true), saves)) return false;
    return slurp(path) == "in pieces";
  }));
  ::chmod(folder.c_str(), 0755);
  // The content written by the child remains once the test process checks it.
  EXPECT_EQ(slurp(path), "in pieces");
}

TEST(FileSave, WhereARenameWouldChangeTheFileItIsWrittenInPlace) {
  TempDir dir;
  FileCommandState saves = file_commands(test_records());
  // Several hard links: every name sees the new content.
  spit(dir / "linked.json", "old");
  std::filesystem::create_hard_link(dir / "linked.json", dir / "other-name.json");
  // Saving through one name must reach the other name and keep both links.
  ASSERT_FALSE(run("save_text_file", {{"path", dir / "linked.json"}, {"content", "new"}}, saves));
  EXPECT_EQ(slurp(dir / "other-name.json"), "new");
  EXPECT_EQ(std::filesystem::hard_link_count(dir / "linked.json"), 2u);
  // A dangling symbolic link stays a link and its target is created.
  std::filesystem::create_symlink(dir / "target.png", dir / "link.png");
  // The target of the dangling link does not exist yet; the save creates it and keeps the link.
  ASSERT_FALSE(run("write_binary_file_chunk", piece(dir / "link.png", "pi", false, false), saves));
  ASSERT_FALSE(run("write_binary_file_chunk", piece(dir / "link.png", "ng", true, true), saves));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.png"));
  EXPECT_EQ(slurp(dir / "target.png"), "ping");
  // Another owner keeps the file.
  if (::geteuid() == 0) {
    spit(dir / "theirs.json", "old");
    // Replacing the file would give it the test process's owner; the save must keep the other
    // owner and group.
    ASSERT_EQ(::chown((dir / "theirs.json").c_str(), 65534, 65534), 0);
    ASSERT_FALSE(run("save_text_file", {{"path", dir / "theirs.json"}, {"content", "new"}}, saves));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "theirs.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(slurp(dir / "theirs.json"), "new");
  }
  EXPECT_TRUE(temps_in(dir.path()).empty());
}

// Fails every lock with ENOLCK and an argument list matching lock_own_file.
int no_locks(int, int) {
  errno = ENOLCK;
  return -1;
}

// A network file system without its lock service refuses every lock (the editor starts there with
// a warning): its files are still saved, each as it would be elsewhere, only without the lock.
TEST(FileSave, OnAFileSystemWithoutLocksEveryWayOfSavingSaves) {
  TempDir dir;
  spit(dir / "replaced.json", "old");
  spit(dir / "linked.json", "old");
  std::filesystem::create_hard_link(dir / "linked.json", dir / "other-name.json");
  FileCommandState saves = file_commands(test_records());
  // Every lock this state takes now fails.
  saves.records.locks.lock_own_file = no_locks;
  const std::optional<std::string> answers[] = {
      run("save_text_file", {{"path", dir / "new.json"}, {"content", "new"}}, saves),
      run("save_text_file", {{"path", dir / "replaced.json"}, {"content", "new"}}, saves),
      run("save_text_file", {{"path", dir / "linked.json"}, {"content", "new"}}, saves),
      run("write_binary_file_chunk", piece(dir / "pieces.glb", "ne", false, false), saves),
      run("write_binary_file_chunk", piece(dir / "pieces.glb", "w", true, true), saves),
  };
  // Each way of saving must report no error despite the failed locks.
  for (const std::optional<std::string>& answer : answers) EXPECT_EQ(answer, std::nullopt);
  for (const char* name : {"new.json", "replaced.json", "other-name.json", "pieces.glb"}) {
    // other-name.json sees the new content through its hard link with linked.json.
    EXPECT_EQ(slurp(dir / name), "new") << name;
  }
  EXPECT_TRUE(temps_in(dir.path()).empty());
}

}  // namespace
}  // namespace lumivex
