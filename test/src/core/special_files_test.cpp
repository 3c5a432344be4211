// Targets that are not regular files (FIFOs, sockets, devices) are never replaced, never block the
// shell and are never read without end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "child_answer.h"
#include "core/file_save.h"
#include "core/native_commands.h"
#include "temp_dir.h"

namespace lumivex {
namespace {

using nlohmann::json;

json bytes(const std::string& text) {
  return json::binary(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The answer of a call run in a child process: its error text, "ok", or nothing when the child
// was still running after `seconds` (it is then killed) or died. The child may not take more
// than 1 GiB, so reading without end fails there instead of on the machine.
std::optional<std::string> answer_within(int seconds, const std::function<std::string()>& body) {
  return answer_of_child([&] {
    ::alarm(static_cast<unsigned>(seconds));
    struct rlimit memory {
      std::size_t{1} << 30, std::size_t{1} << 30
    };
    ::setrlimit(RLIMIT_AS, &memory);
    return body();
  });
}

std::string answer_of(const std::string& command, json args, FileCommandState& saves) {
  std::string answer = "no answer";
  CommandCall c{command, std::move(args), [&](json) { answer = "ok"; },
                [&](std::string e) { answer = std::move(e); }};
  handle_native_command(c, saves);
  return answer;
}

// Every way the page writes a file, each in a fresh set of open saves.
std::vector<std::pair<std::string, std::function<std::string()>>> writes_to(
    const std::string& path) {
  auto one = [path](std::string command, json args) {
    return [path, command, args] {
      FileCommandState saves = file_commands(test_records());
      return answer_of(command, args, saves);
    };
  };
  auto pieces = [path] {
    FileCommandState saves = file_commands(test_records());
    std::string first = answer_of(
        "write_binary_file_chunk",
        {{"path", path}, {"data", bytes("ab")}, {"append", false}, {"last", false}}, saves);
    if (first != "ok") return first;
    return answer_of("write_binary_file_chunk",
                     {{"path", path}, {"data", bytes("cd")}, {"append", true}, {"last", true}},
                     saves);
  };
  return {
      {"save_text_file", one("save_text_file", {{"path", path}, {"content", "text"}})},
      {"save_binary_file", one("save_binary_file", {{"path", path}, {"data", bytes("abcd")}})},
      {"pieces", pieces},
      {"one piece",
       one("write_binary_file_chunk",
           {{"path", path}, {"data", bytes("abcd")}, {"append", false}, {"last", true}})},
      {"piece without last",
       one("write_binary_file_chunk", {{"path", path}, {"data", bytes("ab")}, {"append", false}})},
  };
}

std::size_t temps_in(const std::filesystem::path& folder) {
  std::size_t found = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (is_save_temp_name(entry.path().filename().string())) ++found;
  }
  return found;
}

void make_socket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

TEST(SpecialFiles, AFifoASocketOrADeviceIsNeverReplacedAndNoWriteBlocks) {
  TempDir dir;
  struct Target {
    std::string name;
    mode_t type;
  };
  std::vector<Target> targets = {{"pipe", S_IFIFO}, {"socket", S_IFSOCK}};
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
  make_socket(dir / "socket");
  // The device /dev/null is, made beside the others: only the superuser may.
  if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
    targets.push_back({"null", S_IFCHR});
  }
  for (const Target& target : targets) {
    const std::string path = dir / target.name;
    for (const auto& [how, write] : writes_to(path)) {
      const std::optional<std::string> answer = answer_within(10, write);
      ASSERT_TRUE(answer) << how << " to " << target.name << " did not answer";
      EXPECT_EQ(*answer, "write failed: " + path + " is not a regular file")
          << how << " to " << target.name;
      struct stat st {};
      ASSERT_EQ(::lstat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & S_IFMT, target.type) << how << " replaced " << target.name;
    }
  }
  EXPECT_EQ(temps_in(dir.path()), 0u);
}

TEST(SpecialFiles, AnAppendedPieceToAFifoIsRefusedWithoutBlocking) {
  TempDir dir;
  const std::string path = dir / "pipe";
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  const std::optional<std::string> answer = answer_within(10, [&] {
    FileCommandState saves = file_commands(test_records());
    return answer_of("write_binary_file_chunk",
                     {{"path", path}, {"data", bytes("ab")}, {"append", true}}, saves);
  });
  ASSERT_TRUE(answer) << "the append did not answer";
  EXPECT_EQ(*answer, "open append failed: " + path + " is not a regular file");
}

TEST(SpecialFiles, ASaveThroughALinkToAFifoIsRefusedWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
  std::filesystem::create_symlink(dir / "pipe", dir / "link.json");
  for (const auto& [how, write] : writes_to(dir / "link.json")) {
    const std::optional<std::string> answer = answer_within(10, write);
    ASSERT_TRUE(answer) << how << " did not answer";
    EXPECT_EQ(*answer, "write failed: " + (dir / "link.json") + " is not a regular file") << how;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.json")) << how;
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe")) << how;
  }
}

TEST(SpecialFiles, ReadingWhatIsNotARegularFileAnswersAnErrorAtOnce) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
  std::filesystem::create_symlink(dir / "pipe", dir / "link.json");
  for (const std::string& path : {dir / "pipe", dir / "link.json", std::string("/dev/zero")}) {
    const std::optional<std::string> answer = answer_within(10, [&] {
      FileCommandState saves = file_commands(test_records());
      return answer_of("read_text_file", {{"path", path}}, saves);
    });
    ASSERT_TRUE(answer) << path << " did not answer";
    EXPECT_EQ(*answer, "read failed: " + path + " is not a regular file");
  }
  // A regular file is still read whole, past any one read's size.
  const std::string big(3 << 20, 'x');
  spit(dir / "big.json", big);
  FileCommandState saves = file_commands(test_records());
  bool answered = false;
  CommandCall c{"read_text_file",
                {{"path", dir / "big.json"}},
                [&](json text) {
                  answered = true;
                  EXPECT_EQ(text.get<std::string>().size(), big.size());
                },
                [&](std::string e) {
                  answered = true;
                  ADD_FAILURE() << e;
                }};
  handle_native_command(c, saves);
  EXPECT_TRUE(answered);
}

// Ends the calling process at its next call that opens a file by name.
bool forbid_opening_files() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_open, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Opening a device acts on it (/dev/ptmx makes a pseudo-terminal) and a FIFO may wait for its
// other end: a read looks at what the path names before it opens anything.
TEST(SpecialFiles, AReadOfADeviceOrAFifoRefusesItWithoutOpeningIt) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the filter that catches an open is written for x86-64";
#endif
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
  FileCommandState saves = file_commands(test_records());
  // What a process looks up once (the character set of file names) is looked up before the filter.
  answer_of("read_text_file", {{"path", dir / "missing.json"}}, saves);
  answer_of("read_text_file", {{"path", dir.path()}}, saves);
  for (const std::string& path : {dir / "pipe", std::string("/dev/ptmx")}) {
    const std::optional<std::string> answer = answer_within(10, [&] {
      if (!forbid_opening_files()) return std::string("no filter");
      return answer_of("read_text_file", {{"path", path}}, saves);
    });
    ASSERT_NE(answer, "no filter") << "no process filter can be set here";
    EXPECT_EQ(answer.value_or(path + " was opened, or the read did not answer"),
              "read failed: " + path + " is not a regular file");
  }
}

}  // namespace
}  // namespace lumivex
