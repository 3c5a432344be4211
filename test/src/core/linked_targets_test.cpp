// A save into a file reached through a symbolic link, or into a file with a second hard link,
// keeps the old file whole under a full disk and a kill, as a save into a plain file does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_answer.h"
#include "core/file_save.h"
#include "core/native_commands.h"
#include "temp_dir.h"

namespace lumivex {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr std::size_t kPiece = 262144;

// The saves under way and the record folder of one run of commands.
using Commands = FileCommandState;

std::optional<std::string> run(const std::string& command, json args, Commands& commands) {
  std::optional<std::string> error;
  CommandCall c{command, std::move(args), [](json) {}, [&](std::string e) { error = e; }};
  handle_native_command(c, commands);
  return error;
}

std::vector<std::uint8_t> pattern(std::size_t size, int seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return bytes;
}

// The whole file in one read (a stream's iterator would take a while over 16 MiB).
std::string contents(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return "(unreadable)";
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// How a save reaches the file: the name it is given, and every name the file has.
enum class Kind { plain, symbolic_link, hard_link };
const char* name_of(Kind kind) {
  switch (kind) {
    case Kind::plain:
      return "plain file";
    case Kind::symbolic_link:
      return "through a symbolic link";
    case Kind::hard_link:
      return "a file with a second hard link";
  }
  return "";
}

struct Target {
  std::string saved;               // the path the save is given
  std::vector<std::string> names;  // the file's names, each read back
  std::string folder;              // where the file itself is
};

Target make_target(const fs::path& root, Kind kind, const std::string& old) {
  Target target;
  fs::create_directories(root / "real");
  fs::create_directories(root / "elsewhere");
  const std::string file = root / "real" / "figure.glb";
  spit(file, old);
  target.folder = root / "real";
  target.names = {file};
  target.saved = file;
  if (kind == Kind::symbolic_link) {
    target.saved = root / "link.glb";
    fs::create_symlink("real/figure.glb", target.saved);
  } else if (kind == Kind::hard_link) {
    const std::string second = root / "elsewhere" / "second-name.glb";
    fs::create_hard_link(file, second);
    target.names.push_back(second);
  }
  return target;
}

// Our files left in a folder: temporary files and records.
std::size_t leftovers_in(const fs::path& folder) {
  std::size_t n = 0;
  if (!fs::is_directory(folder)) return 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (is_save_temp_name(name) || is_kept_copy_name(name)) ++n;
  }
  return n;
}

// "old", "new", or what else the file holds; with what changed about its names.
std::string state_of(Kind kind, const Target& target, const std::string& old,
                     const std::string& fresh) {
  std::string state;
  for (const std::string& name : target.names) {
    const std::string now = contents(name);
    const std::string seen = now == old     ? "old"
                             : now == fresh ? "new"
                                            : "torn (" + std::to_string(now.size()) + " bytes)";
    if (!state.empty() && state != seen) return "names differ: " + state + ", " + seen;
    state = seen;
  }
  if (kind == Kind::symbolic_link && !fs::is_symlink(target.saved)) state += ", link replaced";
  if (kind == Kind::hard_link && fs::hard_link_count(target.names[0]) != 2) {
    state += ", names parted";
  }
  return state;
}

// Runs `body` in a child with a file system of `size` bytes of its own at `at`; "skipped" where
// this machine lets no process mount one.
std::string in_small_file_system(const fs::path& at, std::size_t size,
                                 const std::function<std::string()>& body) {
  return answer_of_child([&]() -> std::string {
           if (::unshare(CLONE_NEWNS) != 0 && (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)) {
             return "skipped";
           }
           if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "skipped";
           const std::string options = "size=" + std::to_string(size);
           if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) return "skipped";
           return body();
         })
      .value_or("the child did not end");
}

enum class Way { whole, pieces, pieces_then_whole };
const char* name_of(Way way) {
  switch (way) {
    case Way::whole:
      return "whole";
    case Way::pieces:
      return "in pieces";
    case Way::pieces_then_whole:
      return "pieces then the whole-save fallback";
  }
  return "";
}

struct Call {
  std::string command;
  json args;
};

// The calls the page makes to save `bytes` whole or in pieces.
std::vector<Call> calls_of(Way way, const std::string& path,
                           const std::vector<std::uint8_t>& bytes) {
  if (way == Way::whole)
    return {{"save_binary_file", {{"path", path}, {"data", json::binary(bytes)}}}};
  std::vector<Call> calls;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::size_t end = std::min(at + kPiece, bytes.size());
    std::vector<std::uint8_t> piece(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(end));
    calls.push_back({"write_binary_file_chunk",
                     {{"path", path},
                      {"data", json::binary(std::move(piece))},
                      {"append", at > 0},
                      {"last", end == bytes.size()}}});
  }
  return calls;
}

// Makes the calls in order; the first error, or with the fallback after a failed piece its error.
std::optional<std::string> save(Way way, std::vector<Call> calls, const std::string& path,
                                const std::vector<std::uint8_t>& bytes, Commands& commands) {
  for (Call& call : calls) {
    if (auto error = run(call.command, std::move(call.args), commands)) {
      if (way != Way::pieces_then_whole) return error;
      return run("save_binary_file", {{"path", path}, {"data", json::binary(bytes)}}, commands);
    }
  }
  return std::nullopt;
}

std::optional<std::string> save(Way way, const std::string& path,
                                const std::vector<std::uint8_t>& bytes, Commands& commands) {
  const Way calls = way == Way::pieces_then_whole ? Way::pieces : way;
  return save(way, calls_of(calls, path, bytes), path, bytes, commands);
}

constexpr Kind kKinds[] = {Kind::plain, Kind::symbolic_link, Kind::hard_link};

// 2 MiB of room, a 1 MiB old file, a 5 MiB save.
TEST(LinkedTargets, AFullDiskLeavesTheOldFileWholeEveryWay) {
  TempDir dir;
  const std::string report = in_small_file_system(dir.path(), 2 << 20, [&] {
    std::ostringstream out;
    const std::string old = text_of(pattern(1 << 20, 1));
    const std::vector<std::uint8_t> fresh = pattern(5 << 20, 2);
    for (Kind kind : kKinds) {
      for (Way way : {Way::whole, Way::pieces, Way::pieces_then_whole}) {
        const fs::path root = dir.path() / "case";
        fs::remove_all(root);
        const Target target = make_target(root, kind, old);
        Commands commands;
        commands.records = SaveRecords{dir / "records"};
        const std::optional<std::string> error = save(way, target.saved, fresh, commands);
        commands.saves.open.clear();
        out << name_of(kind) << ", " << name_of(way) << ": " << error.value_or("saved") << "; "
            << state_of(kind, target, old, text_of(fresh)) << "; " << leftovers_in(target.folder)
            << " left\n";
      }
    }
    return out.str();
  });
  if (report == "skipped") GTEST_SKIP() << "no small file system can be mounted here";
  std::ostringstream expected;
  for (Kind kind : kKinds) {
    for (Way way : {Way::whole, Way::pieces, Way::pieces_then_whole}) {
      const char* step = way == Way::pieces ? "append write failed: " : "write failed: ";
      // A piece-held save fails only when its last piece writes the file.
      if (way == Way::pieces && kind == Kind::hard_link) step = "write failed: ";
      expected << name_of(kind) << ", " << name_of(way) << ": " << step
               << "No space left on device (os error 28); old; 0 left\n";
    }
  }
  EXPECT_EQ(report, expected.str());
}

// One save in a child killed after `delay`; the time from its start to its end when not killed.
std::chrono::microseconds killed_save(Way way, const std::string& path,
                                      const std::vector<std::uint8_t>& bytes,
                                      const SaveRecords& records,
                                      std::optional<std::chrono::microseconds> delay) {
  int ready[2];
  if (::pipe(ready) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    Commands commands;
    commands.records = records;
    std::vector<Call> calls = calls_of(way, path, bytes);
    char go = 1;
    if (::write(ready[1], &go, 1) != 1) ::_exit(1);
    ::_exit(save(way, std::move(calls), path, bytes, commands) ? 1 : 0);
  }
  ::close(ready[1]);
  char got = 0;
  const bool started = ::read(ready[0], &got, 1) == 1;
  ::close(ready[0]);
  const auto start = std::chrono::steady_clock::now();
  if (started && delay) {
    std::this_thread::sleep_for(*delay);
    ::kill(child, SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

// A 16 MiB save over a 4 MiB file, killed at 20 moments spread over the time one save takes; the
// next save in the file's folder puts right what a killed one left. Each kill leaves the old file
// whole or the new one complete, and a file the kill left whole stays as it is.
TEST(LinkedTargets, AKilledSaveLeavesTheOldFileWholeOrTheNewOneComplete) {
  TempDir dir;
  const std::string report = in_small_file_system(dir.path(), 256 << 20, [&] {
    std::ostringstream out;
    const std::string old = text_of(pattern(4 << 20, 3));
    const std::vector<std::uint8_t> fresh = pattern(16 << 20, 4);
    const std::string fresh_text = text_of(fresh);
    constexpr int kKills = 20;
    for (Kind kind : kKinds) {
      for (Way way : {Way::whole, Way::pieces}) {
        const fs::path root = dir.path() / "case";
        fs::remove_all(root);
        Target target = make_target(root, kind, old);
        // The fastest of three, so that a slow moment of the machine puts no kill past the end.
        const SaveRecords records{dir / "records"};
        auto span = killed_save(way, target.saved, fresh, records, std::nullopt);
        for (int i = 0; i < 2; ++i) {
          span = std::min(span, killed_save(way, target.saved, fresh, records, std::nullopt));
        }
        int torn = 0;
        int kept_old = 0;
        int torn_until_put_back = 0;
        int left_behind = 0;
        std::string first_torn;
        for (int k = 0; k < kKills; ++k) {
          fs::remove_all(root);
          target = make_target(root, kind, old);
          killed_save(way, target.saved, fresh, records, span * (2 * k + 1) / (2 * kKills));
          const std::string killed = state_of(kind, target, old, fresh_text);
          if (killed != "old" && killed != "new") ++torn_until_put_back;
          if (leftovers_in(target.folder) != 0) ++left_behind;
          Commands commands;
          commands.records = records;
          run("save_text_file", {{"path", target.folder + "/other.json"}, {"content", "{}"}},
              commands);
          const std::string state = state_of(kind, target, old, fresh_text);
          if (state == "old") ++kept_old;
          // A file the kill left whole keeps what it holds: a completed save is never undone.
          const bool whole = killed == "old" || killed == "new";
          if ((state != "old" && state != "new") || (whole && state != killed)) {
            ++torn;
            if (first_torn.empty()) first_torn = whole ? killed + " turned " + state : state;
          }
          if (leftovers_in(target.folder) + leftovers_in(records.folder) != 0) {
            if (first_torn.empty()) first_torn = "a leftover after the next save";
            ++torn;
          }
        }
        out << name_of(kind) << ", " << name_of(way) << ": " << torn << " of " << kKills << " torn"
            << (first_torn.empty() ? "" : " (" + first_torn + ")") << "\n";
        std::cerr << name_of(kind) << ", " << name_of(way) << ": " << kept_old << " old, "
                  << kKills - kept_old - torn << " new; " << left_behind
                  << " left files of ours and " << torn_until_put_back
                  << " a torn file until the next save; a save takes " << span.count() / 1000.0
                  << " ms\n";
      }
    }
    return out.str();
  });
  if (report == "skipped") GTEST_SKIP() << "no small file system can be mounted here";
  std::ostringstream expected;
  for (Kind kind : kKinds) {
    for (Way way : {Way::whole, Way::pieces}) {
      expected << name_of(kind) << ", " << name_of(way) << ": 0 of 20 torn\n";
    }
  }
  EXPECT_EQ(report, expected.str());
}

}  // namespace
}  // namespace lumivex
