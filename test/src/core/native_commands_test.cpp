/*
 * Tests the file commands that handle_native_command answers: saving text, saving bytes, writing
 * bytes in pieces and reading text. Each test goes through `call`, which turns one command into a
 * CommandCall whose resolve and reject callbacks fill an Answer, runs it against a
 * FileCommandState, and hands the Answer back. The tests then compare the answer and the folder's
 * contents, read through slurp and entries_in. Most tests also check what a rejected or failed
 * command leaves on disk: old contents stay and no temporary file or new folder remains.
 */
#include "core/native_commands.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <optional>
#include <thread>

#include "core/file_ops.h"
#include "temp_dir.h"

namespace lumivex {
namespace {

using nlohmann::json;

// What one command produced: `handled` is handle_native_command's return value, `value` is set
// only by the resolve callback and `error` only by the reject callback, so a test can tell
// "neither answered" from an empty answer.
struct Answer {
  bool handled = false;
  std::optional<json> value;
  std::optional<std::string> error;
};

// The callbacks hold `answer` by reference and it is returned right after the handler, so this
// relies on the command answering before handle_native_command returns, which the last test checks
// for reads.
Answer call(const std::string& command, json args, FileCommandState* saves = nullptr) {
  Answer answer;
  CommandCall c{command, std::move(args), [&](json v) { answer.value = std::move(v); },
                [&](std::string e) { answer.error = std::move(e); }};
  // A fresh state is built on every call; a test passes its own `saves` when it needs one state
  // across several calls, or needs to inspect it afterwards.
  FileCommandState none = file_commands(test_records());
  answer.handled = handle_native_command(c, saves != nullptr ? *saves : none);
  return answer;
}

// Encodes text as a JSON array with one integer per byte. Going through unsigned char makes "\x89"
// become 137 rather than -119, which the data check would reject like the -1 case further down.
json bytes(const std::string& text) {
  json array = json::array();
  for (unsigned char c : text) array.push_back(c);
  return array;
}

// Counts direct entries, hidden ones included, so a leftover temporary file beginning with a dot
// is counted.
std::size_t entries_in(const std::filesystem::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

// Each writing command is checked on its own set of missing folders, so no command can rely on
// folders another one created.
TEST(FileCommands, SavingIntoMissingFoldersCreatesThemAndTheFile) {
  TempDir dir;
  std::string path = dir / "a/b/c/figure.json";
  Answer text = call("save_text_file", {{"path", path}, {"content", "{\"名前\":1}"}});
  EXPECT_TRUE(text.handled);
  ASSERT_FALSE(text.error) << *text.error;
  EXPECT_EQ(*text.value, json(nullptr));
  EXPECT_EQ(slurp(path), "{\"名前\":1}");

  std::string bin = dir / "x/y/image.png";
  Answer binary = call("save_binary_file", {{"path", bin}, {"data", bytes("\x89PNG")}});
  ASSERT_FALSE(binary.error) << *binary.error;
  EXPECT_EQ(slurp(bin), "\x89PNG");

  std::string chunk = dir / "p/q/model.glb";
  // `append` is true here, yet the file and its folders are still created.
  Answer piece =
      call("write_binary_file_chunk", {{"path", chunk}, {"data", bytes("gl")}, {"append", true}});
  ASSERT_FALSE(piece.error) << *piece.error;
  EXPECT_EQ(slurp(chunk), "gl");
}

TEST(FileCommands, BytesHandedOverAsABinaryValueAreWrittenAsTheyAre) {
  TempDir dir;
  std::string path = dir / "image.png";
  std::vector<std::uint8_t> data = {0x89, 'P', 'N', 'G', 0, 255};
  Answer answer = call("save_binary_file", {{"path", path}, {"data", json::binary(data)}});
  ASSERT_FALSE(answer.error) << *answer.error;
  // The explicit length 6 keeps the embedded NUL and the 0xff byte in the expected string.
  EXPECT_EQ(slurp(path), std::string("\x89PNG\0\xff", 6));
}

TEST(FileCommands, EmptyDataLeavesAnEmptyFile) {
  TempDir dir;
  std::string path = dir / "empty.bin";
  spit(path, "old content");
  // An empty data array cuts an existing file down to zero bytes rather than leaving it as it was.
  Answer answer = call("save_binary_file", {{"path", path}, {"data", json::array()}});
  ASSERT_FALSE(answer.error) << *answer.error;
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(FileCommands, ChunksStartReplaceAndAppendInOrder) {
  TempDir dir;
  std::string path = dir / "model.glb";
  // The old file is longer than the result, so a first piece that overwrote only the file's start
  // would leave its tail behind the new bytes.
  spit(path, "an older and longer file");
  // The first piece has append false and so replaces the file; the later two add to its end.
  for (auto [piece, append] : {std::pair{"glTF", false}, {"-one", true}, {"-two", true}}) {
    Answer answer = call("write_binary_file_chunk",
                         {{"path", path}, {"data", bytes(piece)}, {"append", append}});
    ASSERT_FALSE(answer.error) << *answer.error;
    EXPECT_EQ(*answer.value, json(nullptr));
  }
  EXPECT_EQ(slurp(path), "glTF-one-two");
}

TEST(FileCommands, AppendingToAMissingFileCreatesItWithThePiece) {
  TempDir dir;
  std::string path = dir / "new.bin";
  Answer answer =
      call("write_binary_file_chunk", {{"path", path}, {"data", bytes("abc")}, {"append", true}});
  ASSERT_FALSE(answer.error) << *answer.error;
  EXPECT_EQ(slurp(path), "abc");
}

// The folder step accepts this path and the error comes from the write, as ENOTDIR; an appending
// piece fails at its open and says so.
TEST(FileCommands, AParentThatIsAFileFailsTheWriteNotTheFolderStep) {
  TempDir dir;
  spit(dir / "plain", "x");
  std::string path = dir / "plain/out.txt";
  const std::string not_a_folder = os_message(ENOTDIR);
  struct Case {
    std::string command;
    json args;
    std::string error;
  } cases[] = {
      {"save_text_file", {{"path", path}, {"content", "t"}}, "write failed: " + not_a_folder},
      {"save_binary_file", {{"path", path}, {"data", bytes("t")}}, "write failed: " + not_a_folder},
      {"write_binary_file_chunk",
       {{"path", path}, {"data", bytes("t")}, {"append", false}},
       "write failed: " + not_a_folder},
      {"write_binary_file_chunk",
       {{"path", path}, {"data", bytes("t")}, {"append", true}},
       "open append failed: " + not_a_folder},
  };
  for (const Case& c : cases) {
    Answer answer = call(c.command, c.args);
    EXPECT_TRUE(answer.handled);
    EXPECT_FALSE(answer.value) << c.command;
    EXPECT_EQ(answer.error.value_or(""), c.error) << c.command;
  }
  // Fixes the form os_message gives: the system's text followed by "(os error N)".
  EXPECT_EQ(not_a_folder, "Not a directory (os error 20)");
  // None of the failed commands changed the file that stands where a folder was expected.
  EXPECT_EQ(slurp(dir / "plain"), "x");
}

// Here a folder has to be created beneath a file, so the failure comes from the folder step; only
// the message's prefix and its error-number marker are checked.
TEST(FileCommands, FoldersThatCannotBeCreatedFailWithMkdir) {
  TempDir dir;
  spit(dir / "plain", "x");
  Answer answer = call("save_text_file", {{"path", dir / "plain/sub/out.txt"}, {"content", "t"}});
  ASSERT_TRUE(answer.error);
  EXPECT_EQ(answer.error->rfind("mkdir failed: ", 0), 0u) << *answer.error;
  EXPECT_NE(answer.error->find("(os error "), std::string::npos) << *answer.error;
}

TEST(FileCommands, WritingOverAFolderFails) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  Answer answer = call("save_text_file", {{"path", dir / "folder"}, {"content", "t"}});
  EXPECT_EQ(answer.error.value_or(""), "write failed: " + os_message(EISDIR));
  // The one entry is the folder itself: no temporary file is left beside it.
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(FileCommands, ReadAnswersTheTextUnchangedWithItsByteOrderMark) {
  TempDir dir;
  std::string path = dir / "project.json";
  spit(path, "\xEF\xBB\xBF{\"name\":\"ルミ\"}\r\n");
  Answer answer = call("read_text_file", {{"path", path}});
  ASSERT_FALSE(answer.error) << *answer.error;
  // Read hands back the bytes as stored: the byte order mark and the CRLF ending are not stripped.
  EXPECT_EQ(*answer.value, json("\xEF\xBB\xBF{\"name\":\"ルミ\"}\r\n"));
}

TEST(FileCommands, ReadFailures) {
  TempDir dir;
  struct Case {
    std::string name;
    std::string content;  // empty: no file
    std::string error;
  } cases[] = {
      {"missing.json", "", "read failed: No such file or directory (os error 2)"},
      {"latin1.txt", "caf\xE9", "read failed: stream did not contain valid UTF-8"},
      {"overlong.txt", "\xC0\xAF", "read failed: stream did not contain valid UTF-8"},
      {"surrogate.txt", "\xED\xA0\x80", "read failed: stream did not contain valid UTF-8"},
      {"cut.txt", "ok \xE3\x83", "read failed: stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) {
    // An empty `content` stands for a missing file, which gives the first case.
    if (!c.content.empty()) spit(dir / c.name, c.content);
    Answer answer = call("read_text_file", {{"path", dir / c.name}});
    EXPECT_FALSE(answer.value) << c.name;
    EXPECT_EQ(answer.error.value_or(""), c.error) << c.name;
  }
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(call("read_text_file", {{"path", dir / "folder"}}).error.value_or(""),
            "read failed: " + os_message(EISDIR));
}

TEST(FileCommands, OtherNamesAreNotHandledAndTouchNothing) {
  TempDir dir;
  std::string path = dir / "sub/never.txt";
  // Names match only exactly: a different case, trailing whitespace, a shorter or camel-cased name
  // or a prefixed one all go unhandled.
  for (const char* name : {"Save_text_file", "save_text_file ", "save_text", "", "saveTextFile",
                           "plugin:fs|write_text_file", "read_text_file\n"}) {
    Answer answer = call(name, {{"path", path}, {"content", "x"}, {"data", bytes("x")}});
    EXPECT_FALSE(answer.handled) << name;
    EXPECT_FALSE(answer.value) << name;
    EXPECT_FALSE(answer.error) << name;
  }
  // Not even the "sub" folder was made.
  EXPECT_EQ(entries_in(dir.path()), 0u);
}

// Every case is rejected on one key, checked in order: path, then content or data, then append.
// The case where path, data and append are all wrong names path, so path is checked first.
TEST(FileCommands, MissingOrMistypedKeysFailOnTheFirstBadKeyAndTouchNothing) {
  TempDir dir;
  std::string path = dir / "sub/never.bin";
  struct Case {
    std::string command;
    json args;
    std::string key;
  } cases[] = {
      {"save_text_file", json::object(), "path"},
      {"save_text_file", json::array(), "path"},
      {"save_text_file", {{"path", 5}, {"content", 5}}, "path"},
      {"save_text_file", {{"path", path}}, "content"},
      {"save_text_file", {{"path", path}, {"content", nullptr}}, "content"},
      {"save_binary_file", {{"path", path}, {"data", "abc"}}, "data"},
      {"save_binary_file", {{"path", path}, {"data", {1, 256}}}, "data"},
      {"save_binary_file", {{"path", path}, {"data", {1, -1}}}, "data"},
      {"save_binary_file", {{"path", path}, {"data", {1.5}}}, "data"},
      {"save_binary_file", {{"path", path}, {"data", {true}}}, "data"},
      {"save_binary_file", {{"path", path}, {"data", {json::array({1})}}}, "data"},
      {"write_binary_file_chunk", {{"path", path}, {"data", {1}}}, "append"},
      {"write_binary_file_chunk", {{"path", path}, {"data", {1}}, {"append", "true"}}, "append"},
      {"write_binary_file_chunk", {{"path", path}, {"data", {1}}, {"append", 1}}, "append"},
      {"write_binary_file_chunk", {{"path", path}, {"append", true}}, "data"},
      {"write_binary_file_chunk", {{"path", true}, {"data", "x"}, {"append", 1}}, "path"},
      {"read_text_file", {{"file", path}}, "path"},
      {"read_text_file", nullptr, "path"},
  };
  for (const Case& c : cases) {
    Answer answer = call(c.command, c.args);
    std::string where = c.command + " " + c.args.dump();
    EXPECT_TRUE(answer.handled) << where;
    EXPECT_FALSE(answer.value) << where;
    ASSERT_TRUE(answer.error) << where;
    // rfind with a start position of 0 tests whether the error begins with this prefix.
    EXPECT_EQ(answer.error->rfind("bad argument `" + c.key + "` of command " + c.command + ": ", 0),
              0u)
        << *answer.error;
  }
  EXPECT_EQ(entries_in(dir.path()), 0u);
}

// The system would stop reading the path at the NUL and act on another file.
TEST(FileCommands, APathHoldingNulIsAnArgumentErrorAndTouchesNothing) {
  TempDir dir;
  spit(dir / "a.png", "image");
  spit(dir / "secret", "kept");
  const std::string png = dir / "a.png";
  const std::string nul_json = png + std::string("\0.json", 6);
  const std::string secret = (dir / "secret") + std::string("\0.json", 6);
  struct Case {
    std::string command;
    json args;
  } cases[] = {
      {"save_text_file", {{"path", nul_json}, {"content", "x"}}},
      {"save_binary_file", {{"path", nul_json}, {"data", bytes("x")}}},
      {"write_binary_file_chunk", {{"path", nul_json}, {"data", bytes("x")}, {"append", true}}},
      {"write_binary_file_chunk", {{"path", nul_json}, {"data", bytes("x")}, {"append", false}}},
      {"read_text_file", {{"path", secret}}},
      {"save_text_file", {{"path", std::string("\0", 1)}, {"content", "x"}}},
  };
  for (const Case& c : cases) {
    Answer answer = call(c.command, c.args);
    EXPECT_TRUE(answer.handled) << c.command;
    EXPECT_FALSE(answer.value) << c.command;
    EXPECT_EQ(answer.error.value_or(""),
              "bad argument `path` of command " + c.command + ": the path holds a NUL character");
  }
  EXPECT_EQ(slurp(png), "image");
  EXPECT_EQ(slurp(dir / "secret"), "kept");
  // Two entries: nothing was created next to the two files.
  EXPECT_EQ(entries_in(dir.path()), 2u);
}

// An empty path would name the working folder, one ending in a slash a folder: neither is a file.
TEST(FileCommands, AnEmptyPathOrOneEndingInASlashIsAnArgumentErrorAndTouchesNothing) {
  TempDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  // The working folder is moved into the test folder, so anything an empty path resolved to would
  // land where entries_in counts it; it is set back afterwards.
  std::filesystem::current_path(dir.path());
  // A stale temporary file of a killed save, which any save in its folder would remove.
  const std::string stale = ".lumivex-nivo-save-AAAAAA.tmp";
  // This file stays only if an argument error stops the command before any save could remove it.
  spit(dir / stale, "left by a killed save");
  FileCommandState saves = file_commands(test_records());
  std::vector<std::pair<std::string, std::string>> answers;
  for (const auto& [path, reason] : {std::pair<std::string, std::string>{"", "the path is empty"},
                                     {dir / "trail/", "the path ends in a slash"},
                                     {dir / "trail/deeper//", "the path ends in a slash"},
                                     {"file://" + (dir / "trail/"), "the path ends in a slash"}}) {
    for (const auto& [command, args] : std::vector<std::pair<std::string, json>>{
             {"save_text_file", {{"path", path}, {"content", "x"}}},
             {"save_binary_file", {{"path", path}, {"data", bytes("x")}}},
             {"write_binary_file_chunk",
              {{"path", path}, {"data", bytes("x")}, {"append", false}, {"last", false}}},
             {"write_binary_file_chunk", {{"path", path}, {"data", bytes("x")}, {"append", true}}},
             {"read_text_file", {{"path", path}}}}) {
      Answer answer = call(command, args, &saves);
      EXPECT_EQ(answer.error.value_or("ok"),
                "bad argument `path` of command " + command + ": " + reason)
          << command << " " << path;
    }
  }
  std::filesystem::current_path(before);
  // The rejected piece writes with last false left no save open in the shared state.
  EXPECT_TRUE(saves.saves.open.empty());
  // The only entry is the stale file, unchanged.
  EXPECT_EQ(entries_in(dir.path()), 1u);
  EXPECT_EQ(slurp(dir / stale), "left by a killed save");
}

// Checks the full messages: the bad key, the command, and what was expected against what was
// found, with the array index for bytes.
TEST(FileCommands, ArgumentErrorsSayWhatWasWrong) {
  struct Case {
    std::string command;
    json args;
    std::string error;
  } cases[] = {
      {"save_text_file", json::object(),
       "bad argument `path` of command save_text_file: the key is missing"},
      {"read_text_file",
       {{"path", 7}},
       "bad argument `path` of command read_text_file: expected a string, found the integer 7"},
      {"save_binary_file",
       {{"path", "/nowhere/x"}, {"data", {1, 256}}},
       "bad argument `data` of command save_binary_file: expected an integer from 0 to 255 at "
       "index 1, found the integer 256"},
      {"write_binary_file_chunk",
       {{"path", "/nowhere/x"}, {"data", {1}}, {"append", "true"}},
       "bad argument `append` of command write_binary_file_chunk: expected true or false, found "
       "a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.command, c.args).error.value_or(""), c.error);
}

// A key the command does not read, even one that another command reads, such as append, changes
// nothing.
TEST(FileCommands, KeysTheCommandDoesNotNameAreIgnored) {
  TempDir dir;
  std::string path = dir / "extra.txt";
  Answer answer =
      call("save_text_file", {{"path", path}, {"content", "ok"}, {"append", "nonsense"}, {"x", 1}});
  ASSERT_FALSE(answer.error) << *answer.error;
  EXPECT_EQ(slurp(path), "ok");
}

// The file size limit makes the write fail part-way with EFBIG, after the temporary file exists.
TEST(FileCommands, AFailedOverwriteLeavesTheOldContentAndNoTemporaryFile) {
  TempDir dir;
  std::string path = dir / "figure.json";
  spit(path, "previous document");

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the size limit raises SIGXFSZ, whose default action ends the process; ignoring it
  // turns the signal into an EFBIG write error.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // All three writes are larger than this 4096-byte soft limit: 10000 and 8192 bytes.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Answer text = call("save_text_file", {{"path", path}, {"content", std::string(10000, 'n')}});
  Answer binary =
      call("save_binary_file", {{"path", path}, {"data", bytes(std::string(8192, 'b'))}});
  Answer chunk = call("write_binary_file_chunk",
                      {{"path", path}, {"data", bytes(std::string(8192, 'c'))}, {"append", false}});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  for (const Answer& answer : {text, binary, chunk}) {
    EXPECT_EQ(answer.error.value_or(""), "write failed: File too large (os error 27)");
  }
  EXPECT_EQ(slurp(path), "previous document");
  // Only the original file remains: each failed attempt's temporary file was removed.
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(FileCommands, AnOverwriteKeepsTheFileModeAndLeavesNoTemporaryFile) {
  TempDir dir;
  std::string path = dir / "keep.txt";
  spit(path, "old");
  ::chmod(path.c_str(), 0640);
  ASSERT_FALSE(call("save_text_file", {{"path", path}, {"content", "new"}}).error);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Masking with 0777 drops the file type bits so only the permission bits are compared.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(slurp(path), "new");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(FileCommands, AReadOnlyFileIsNotReplaced) {
  // The superuser can write to a mode 0444 file, so the refusal could not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "file modes do not bind the superuser";
  TempDir dir;
  std::string path = dir / "locked.txt";
  spit(path, "old");
  ::chmod(path.c_str(), 0444);
  EXPECT_EQ(call("save_text_file", {{"path", path}, {"content", "new"}}).error.value_or(""),
            "write failed: " + os_message(EACCES));
  EXPECT_EQ(slurp(path), "old");
}

TEST(FileCommands, WritingThroughASymbolicLinkReplacesTheFileItNames) {
  TempDir dir;
  spit(dir / "real.txt", "old");
  std::filesystem::create_symlink(dir / "real.txt", dir / "link.txt");
  ASSERT_FALSE(call("save_text_file", {{"path", dir / "link.txt"}, {"content", "new"}}).error);
  // The link is still a link rather than replaced by a plain file, and the file it names holds the
  // new text.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
  EXPECT_EQ(slurp(dir / "real.txt"), "new");
}

TEST(FileCommands, AnswersGoToTheCallOnce) {
  TempDir dir;
  int resolved = 0;
  int rejected = 0;
  CommandCall c{"read_text_file",
                {{"path", dir / "none"}},
                [&](json) { ++resolved; },
                [&](std::string) { ++rejected; }};
  FileCommandState saves = file_commands(test_records());
  EXPECT_TRUE(handle_native_command(c, saves));
  EXPECT_EQ(resolved + rejected, 1);
  // A missing file is answered by the reject callback exactly once, and resolve is never called.
  EXPECT_EQ(rejected, 1);
}

// Counts this process's threads by listing /proc/self/task, which exists only on Linux.
std::ptrdiff_t thread_count() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                       std::filesystem::directory_iterator());
}

// The window and the page wait for a read as for a write: nothing runs beside it.
TEST(FileCommands, AReadRunsOnTheCallingThreadAndIsAnsweredBeforeTheCallReturns) {
  TempDir dir;
  spit(dir / "large.json", std::string(std::size_t{16} << 20, 'x'));
  // Covers both a slow read of 16 MiB and a failing read, since each has its own way to answer.
  for (const std::string& path : {dir / "large.json", dir / "missing.json"}) {
    const std::ptrdiff_t before = thread_count();
    std::optional<std::thread::id> answered_on;
    // Stays -1 if no callback ran, which then fails the comparison below.
    std::ptrdiff_t threads_meanwhile = -1;
    const auto note = [&] {
      answered_on = std::this_thread::get_id();
      threads_meanwhile = thread_count();
    };
    CommandCall c{
        "read_text_file", {{"path", path}}, [&](json) { note(); }, [&](std::string) { note(); }};
    FileCommandState saves = file_commands(test_records());
    EXPECT_TRUE(handle_native_command(c, saves));
    EXPECT_EQ(answered_on, std::this_thread::get_id()) << path;
    // The thread count was unchanged while the answer was given, so no worker thread was running
    // during the read.
    EXPECT_EQ(threads_meanwhile, before) << path;
    EXPECT_EQ(thread_count(), before) << path;
  }
}

}  // namespace
}  // namespace lumivex
