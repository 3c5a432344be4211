// New files take their mode from the umask without the process ever changing it: other threads
// may create files at any moment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "core/native_commands.h"
#include "temp_dir.h"

namespace {
std::atomic<int> umask_calls{0};
}  // namespace

// Stands in for the C library's umask in this test program, counting every call.
extern "C" mode_t umask(mode_t mask) {
  ++umask_calls;
  return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace lumivex {
namespace {

TEST(FileModes, NewFilesFollowTheUmaskWhichNoSaveChanges) {
  TempDir dir;
  const auto saved = static_cast<mode_t>(::syscall(SYS_umask, 027));
  umask_calls = 0;
  FileCommandState saves = file_commands(test_records());
  const std::string pieces = dir / "pieces.glb";
  for (auto [command, args] :
       {std::pair<std::string, nlohmann::json>{"save_text_file",
                                               {{"path", dir / "new.json"}, {"content", "{}"}}},
        {"save_binary_file", {{"path", dir / "new.png"}, {"data", {1, 2}}}},
        {"write_binary_file_chunk",
         {{"path", pieces}, {"data", {1}}, {"append", false}, {"last", true}}}}) {
    std::optional<std::string> error;
    CommandCall c{command, args, [](nlohmann::json) {}, [&](std::string e) { error = e; }};
    handle_native_command(c, saves);
    EXPECT_FALSE(error) << *error;
  }
  const int calls = umask_calls;
  ::syscall(SYS_umask, saved);
  EXPECT_EQ(calls, 0);
  for (const char* name : {"new.json", "new.png", "pieces.glb"}) {
    struct stat st {};
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
  }
}

}  // namespace
}  // namespace lumivex
