// A symbolic link in a sticky folder that anyone may write in (as /tmp is) is followed only when
// it belongs to the user who saves or to the folder's owner, whatever the kernel's own setting:
// another user's link there would send the save into any file the user may write.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child_answer.h"
#include "core/native_commands.h"
#include "temp_dir.h"

namespace lumivex {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr uid_t kUser = 23456;      // saves
constexpr uid_t kStranger = 12345;  // plants links
constexpr uid_t kOwner = 34567;     // owns the shared folder

struct Link {
  const char* at;  // relative to the case's folder
  const char* to;  // relative to the case's folder, made absolute
  uid_t owner;
};

struct LinkCase {
  const char* what;
  std::vector<Link> links;
  const char* saved;    // the path the page saves to, relative to the case's folder
  const char* refused;  // the link named in the refusal; empty where the save goes through
};

// The user's files in "mine"; "shared" is sticky and world-writable, as /tmp is; "open" may be
// written by anyone but is not sticky; "group" is sticky but only its group may write in it.
void make_folders(const fs::path& root) {
  const auto folder = [&](const char* name, mode_t mode, uid_t owner) {
    const fs::path path = root / name;
    fs::create_directory(path);
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  };
  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
  folder("mine", 0755, kUser);
  folder("shared", 01777, kOwner);
  folder("open", 0777, kStranger);
  folder("group", 01775, kStranger);
  spit(root / "mine" / "figure.json", "old");
  ASSERT_EQ(::chown((root / "mine" / "figure.json").c_str(), kUser, kUser), 0);
}

json piece(const std::string& path, const std::string& text, std::optional<bool> last,
           bool append) {
  json args = {{"path", path},
               {"data", json::binary(std::vector<std::uint8_t>(text.begin(), text.end()))},
               {"append", append}};
  if (last) args["last"] = *last;
  return args;
}

std::string answer_of(const std::string& command, json args, FileCommandState& saves) {
  std::string answer = "ok";
  CommandCall c{command, std::move(args), [](json) {}, [&](std::string e) { answer = e; }};
  handle_native_command(c, saves);
  return answer;
}

// Every way the page writes a file, with the step a refusal of its link is told under.
struct WriteWay {
  const char* name;
  const char* step;
  std::string (*write)(const std::string& path);
};

const WriteWay kWays[] = {
    {"whole", "write failed: ",
     [](const std::string& path) {
       FileCommandState saves = file_commands(test_records());
       return answer_of("save_text_file", {{"path", path}, {"content", "new"}}, saves);
     }},
    {"in pieces", "write failed: ",
     [](const std::string& path) {
       FileCommandState saves = file_commands(test_records());
       const std::string first =
           answer_of("write_binary_file_chunk", piece(path, "ne", false, false), saves);
       if (first != "ok") return first;
       return answer_of("write_binary_file_chunk", piece(path, "w", true, true), saves);
     }},
    {"appended", "open append failed: ",
     [](const std::string& path) {
       FileCommandState saves = file_commands(test_records());
       return answer_of("write_binary_file_chunk", piece(path, "new", std::nullopt, true), saves);
     }},
};

// The answer of one save made as the user, with the case's folder written "{root}", and what
// became of the user's files.
std::string save_row(const LinkCase& row, const WriteWay& way) {
  TempDir dir;
  const fs::path& root = dir.path();
  make_folders(root);
  for (const Link& link : row.links) {
    const fs::path at = root / link.at;
    fs::create_symlink(root / link.to, at);
    if (::lchown(at.c_str(), link.owner, link.owner) != 0) return "cannot hand the link over";
  }
  std::string answer =
      answer_of_child([&]() -> std::string {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0) {
          return "cannot become the user";
        }
        return way.write(root / row.saved);
      }).value_or("the child failed");
  if (const std::size_t at = answer.find(root.string()); at != std::string::npos) {
    answer.replace(at, root.string().size(), "{root}");
  }
  const std::string figure = slurp(root / "mine" / "figure.json");
  return answer + "; figure.json " + (figure == "old" ? "unchanged" : "written") + "; new.json " +
         (fs::exists(root / "mine" / "new.json") ? "made" : "absent");
}

TEST(SharedFolderLinks, OnlyTheUsersOrTheFolderOwnersLinksInAStickyWorldWritableFolderAreFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of other users can only be made as root";
  const std::vector<LinkCase> table = {
      {"another user's link to the user's file",
       {{"shared/figure.json", "mine/figure.json", kStranger}},
       "shared/figure.json",
       "shared/figure.json"},
      {"another user's link to nothing yet",
       {{"shared/new.json", "mine/new.json", kStranger}},
       "shared/new.json",
       "shared/new.json"},
      {"another user's link to a folder on the way",
       {{"shared/folder", "mine", kStranger}},
       "shared/folder/figure.json",
       "shared/folder"},
      {"the user's link to another user's link",
       {{"shared/first.json", "shared/second.json", kUser},
        {"shared/second.json", "mine/figure.json", kStranger}},
       "shared/first.json",
       "shared/second.json"},
      {"another user's link on the way the user's link leads",
       {{"shared/mine.json", "shared/folder/figure.json", kUser},
        {"shared/folder", "mine", kStranger}},
       "shared/mine.json",
       "shared/folder"},
      {"the user's own link",
       {{"shared/figure.json", "mine/figure.json", kUser}},
       "shared/figure.json",
       ""},
      {"the folder owner's link",
       {{"shared/figure.json", "mine/figure.json", kOwner}},
       "shared/figure.json",
       ""},
      {"the user's own link to nothing yet",
       {{"shared/new.json", "mine/new.json", kUser}},
       "shared/new.json",
       ""},
      {"another user's link in a folder anyone may write in that is not sticky",
       {{"open/figure.json", "mine/figure.json", kStranger}},
       "open/figure.json",
       ""},
      {"another user's link in a sticky folder that only its group may write in",
       {{"group/figure.json", "mine/figure.json", kStranger}},
       "group/figure.json",
       ""},
  };
  for (const LinkCase& row : table) {
    const std::string refused = row.refused;
    const bool to_new = std::string(row.saved).ends_with("new.json");
    for (const WriteWay& way : kWays) {
      const std::string expected =
          refused.empty()
              ? std::string("ok; figure.json ") + (to_new ? "unchanged" : "written") +
                    "; new.json " + (to_new ? "made" : "absent")
              : way.step + ("{root}/" + refused) +
                    " is a symbolic link of another user in a sticky, world-writable folder: "
                    "Permission denied (os error 13); figure.json unchanged; new.json absent";
      EXPECT_EQ(save_row(row, way), expected) << row.what << ", " << way.name;
    }
  }
}

bool become(uid_t uid) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

// Another user's file there is written in place, and that user may put a link of theirs in its
// place at any moment: between the look at the path and its opening too.
TEST(SharedFolderLinks, AnotherUsersFileSwappedForTheirLinkDuringASaveIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of other users can only be made as root";
  constexpr int kSaves = 3000;
  TempDir dir;
  const fs::path& root = dir.path();
  make_folders(root);
  const fs::path theirs = root / "shared" / "theirs.json";
  spit(theirs, "theirs");
  ASSERT_EQ(::chown(theirs.c_str(), kStranger, kStranger), 0);
  ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
  const std::string figure = (root / "mine" / "figure.json").string();
  const std::string file = (root / "shared" / "next.json").string();
  const std::string link = (root / "shared" / "next.link").string();
  const pid_t swapper = ::fork();
  if (swapper == 0) {
    if (!become(kStranger)) ::_exit(1);
    ::umask(0);
    while (true) {
      ::close(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
      ::rename(file.c_str(), theirs.c_str());
      ::symlink(figure.c_str(), link.c_str());
      ::rename(link.c_str(), theirs.c_str());
    }
  }
  ASSERT_GT(swapper, 0);
  for (const WriteWay& way : kWays) {
    const std::string answer = answer_of_child([&]() -> std::string {
                                 if (!become(kUser)) return "cannot become the user";
                                 for (int i = 0; i < kSaves; ++i) {
                                   way.write(theirs);
                                   if (slurp(figure) != "old") return "figure.json written";
                                 }
                                 return "figure.json unchanged";
                               }).value_or("the child failed");
    EXPECT_EQ(answer, "figure.json unchanged") << way.name;
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
}

}  // namespace
}  // namespace lumivex
