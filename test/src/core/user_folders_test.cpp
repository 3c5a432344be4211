// Which user folders a start can use: made where missing, refused where none can ever be there or
// where another user could change what is kept, and unkept where they only cannot be made.
#include "core/user_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "child_answer.h"
#include "temp_dir.h"

namespace lumivex {
namespace {

constexpr uid_t kOtherUser = 52347;

// What make_user_folder answered, as one text: "made", or "never: why" / "unmade: why".
std::string made(const std::string& path) {
  const std::optional<FolderNotMade> failed = make_user_folder(path);
  if (!failed) return std::filesystem::is_directory(path) ? "made" : "answered made, but is none";
  return (failed->never ? "never: " : "unmade: ") + failed->why;
}

// The same, run as another user than root, for whom a folder's mode counts.
std::string made_as_other_user(const std::string& path) {
  return answer_of_child([&] {
           if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) return std::string("no uid");
           return made(path);
         })
      .value_or("the child failed");
}

struct MadeCase {
  const char* what;
  std::function<void(const TempDir&)> prepare;
  const char* path;
  bool as_other_user;
  std::string expected;  // "{dir}" stands for the test folder
};

TEST(UserFolders, AreMadeOrSayWhyAndWhetherNoneCanEverBeThere) {
  const MadeCase cases[] = {
      {"a missing folder and its parents", [](const TempDir&) {}, "a/b/lumivex-nivo", false,
       "made"},
      {"a folder that is there",
       [](const TempDir& dir) { std::filesystem::create_directory(dir / "here"); }, "here", false,
       "made"},
      {"a file in the way", [](const TempDir& dir) { spit(dir / "file", "x"); },
       "file/lumivex-nivo", false, "never: {dir}/file is not a folder (Not a directory)"},
      {"a link to a folder that does not exist",
       [](const TempDir& dir) {
         std::filesystem::create_directory_symlink(dir / "nowhere", dir / "link");
       },
       "link", false, "unmade: {dir}/link is a link to a folder that does not exist"},
      {"a link on the way to a folder that does not exist",
       [](const TempDir& dir) {
         std::filesystem::create_directory_symlink(dir / "nowhere", dir / "root");
       },
       "root/lumivex-nivo", false, "unmade: {dir}/root is a link to a folder that does not exist"},
      {"a name past the file system's limit", [](const TempDir&) {}, nullptr, false,
       "never: File name too long"},
      {"a read-only root",
       [](const TempDir& dir) {
         std::filesystem::create_directory(dir / "ro");
         ::chown((dir / "ro").c_str(), kOtherUser, kOtherUser);
         ::chmod((dir / "ro").c_str(), 0555);
         ::chmod(dir.path().c_str(), 0755);
       },
       "ro/lumivex-nivo", true, "unmade: Permission denied"},
  };
  for (const MadeCase& c : cases) {
    TempDir dir;
    c.prepare(dir);
    const std::string path =
        c.path != nullptr ? dir / c.path : dir / (std::string(300, 'n') + "/lumivex-nivo");
    std::string expected = c.expected;
    if (const auto at = expected.find("{dir}"); at != std::string::npos) {
      expected.replace(at, 5, dir.path().string());
    }
    EXPECT_EQ(c.as_other_user ? made_as_other_user(path) : made(path), expected) << c.what;
  }
}

TEST(UserFolders, APathPastTheSystemsLimitMakesNothingOnTheWay) {
  TempDir dir;
  std::string path = dir.path().string();
  while (path.size() < PATH_MAX) path += "/" + std::string(200, 'n');
  EXPECT_EQ(made(path), "never: File name too long");
  EXPECT_FALSE(std::filesystem::exists(dir / std::string(200, 'n')));
}

struct OwnCase {
  const char* what;
  uid_t owner;  // 0: this process's own
  mode_t mode;
  std::optional<std::string> expected;
};

TEST(UserFolders, OneOfAnotherUserOrWritableByOthersIsNotTheUsersOwn) {
  const OwnCase cases[] = {
      {"the user's own, 0700", 0, 0700, std::nullopt},
      {"the user's own, read-only", 0, 0500, std::nullopt},
      {"the user's own, writable by all", 0, 0777, " may be written by other users (mode 777)"},
      {"the user's own, writable by its group", 0, 0770,
       " may be written by other users (mode 770)"},
      {"another user's, 0700", kOtherUser, 0700, " belongs to another user (uid 52347)"},
      {"another user's, 0777", kOtherUser, 0777, " belongs to another user (uid 52347)"},
  };
  for (const OwnCase& c : cases) {
    TempDir dir;
    const std::string folder = dir / "lumivex-nivo";
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), c.mode);
    if (c.owner != 0) {
      ASSERT_EQ(::chown(folder.c_str(), c.owner, c.owner), 0) << c.what;
    }
    const std::optional<std::string> expected =
        c.expected ? std::optional<std::string>(folder + *c.expected) : std::nullopt;
    EXPECT_EQ(not_the_users_own(folder), expected) << c.what;
  }
  TempDir dir;
  EXPECT_EQ(not_the_users_own(dir / "missing"), std::nullopt) << "a folder that is not there";
  const std::string dangling = dir / "dangling";
  std::filesystem::create_directory_symlink(dir / "nowhere", dangling);
  ASSERT_EQ(::lchown(dangling.c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_EQ(not_the_users_own(dangling), dangling + " is a link of another user (uid 52347)")
      << "another user's link to a folder that does not exist";
}

// Root may change any folder whatever its owner: one of root's (a kiosk's, made read-only for
// the user) is kept as safe as the user's own.
TEST(UserFolders, OneOfRootsIsAsTheUsersOwn) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string folder = dir / "lumivex-nivo";
  std::filesystem::create_directory(folder);
  ::chmod(folder.c_str(), 0755);
  const std::string answer = answer_of_child([&] {
                               if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) {
                                 return std::string("no uid");
                               }
                               return not_the_users_own(folder).value_or("own");
                             }).value_or("the child failed");
  EXPECT_EQ(answer, "own");
}

// Where a folder is kept: whoever may write the folder it is in, or owns a link to it, may move
// it away and put another in its place while the editor runs.
struct PlaceCase {
  const char* what;
  uid_t parent_owner;  // 0: this process's own
  gid_t parent_group;
  mode_t parent_mode;
  bool linked;  // the name is a link, made by `link_owner`, to a folder of the user's own
  uid_t link_owner;
  std::optional<std::string> expected;  // {parent} and {folder} stand for those paths
};

std::string with_paths(std::string text, const std::string& parent, const std::string& folder) {
  for (const auto& [key, value] :
       {std::pair{std::string("{parent}"), parent}, std::pair{std::string("{folder}"), folder}}) {
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
      text.replace(at, key.size(), value);
    }
  }
  return text;
}

TEST(UserFolders, OneKeptWhereOthersCouldReplaceItIsNotTheUsersOwn) {
  const PlaceCase cases[] = {
      {"in a folder of the user's own, 0755", 0, 0, 0755, false, 0, std::nullopt},
      {"in a folder of another user, 0755", kOtherUser, kOtherUser, 0755, false, 0,
       "{folder} is kept in {parent}, which belongs to another user (uid 52347)"},
      {"in a folder anyone may write, not sticky", 0, 0, 0777, false, 0,
       "{folder} is kept in {parent}, which other users may write (mode 777)"},
      {"in a folder anyone may write, sticky", 0, 0, 01777, false, 0, std::nullopt},
      {"in a folder the user's private group may write", 0, 0, 0770, false, 0, std::nullopt},
      {"in a setgid folder another group may write", 0, kOtherUser, 02770, false, 0,
       "{folder} is kept in {parent}, which other users may write (mode 770)"},
      {"a link of another user in a sticky folder", 0, 0, 01777, true, kOtherUser,
       "{folder} is a link of another user (uid 52347)"},
      {"a link of the user's own in a sticky folder", 0, 0, 01777, true, 0, std::nullopt},
  };
  for (const PlaceCase& c : cases) {
    TempDir dir;
    const std::string parent = dir / "shared";
    const std::string folder = parent + "/lumivex-nivo";
    std::filesystem::create_directory(parent);
    if (c.linked) {
      std::filesystem::create_directory(dir / "own");
      std::filesystem::create_directory_symlink(dir / "own", folder);
      ASSERT_EQ(::lchown(folder.c_str(), c.link_owner, c.link_owner), 0) << c.what;
    } else {
      std::filesystem::create_directory(folder);
      ::chmod(folder.c_str(), 0700);
    }
    ASSERT_EQ(::chown(parent.c_str(), c.parent_owner, c.parent_group), 0) << c.what;
    ::chmod(parent.c_str(), c.parent_mode);
    const std::optional<std::string> expected =
        c.expected ? std::optional<std::string>(with_paths(*c.expected, parent, folder))
                   : std::nullopt;
    EXPECT_EQ(not_the_users_own(folder), expected) << c.what;
  }
}

// A link of the user's own to a folder kept where others may write is judged by that place.
TEST(UserFolders, ALinkIsJudgedByThePlaceOfTheFolderItLeadsTo) {
  TempDir dir;
  const std::string open = dir / "open";
  std::filesystem::create_directory(open);
  std::filesystem::create_directory(open + "/own");
  ::chmod(open.c_str(), 0777);
  std::filesystem::create_directory(dir / "data");
  const std::string folder = (dir / "data") + "/lumivex-nivo";
  std::filesystem::create_directory_symlink(open + "/own", folder);
  EXPECT_EQ(not_the_users_own(folder),
            folder + " is kept in " + open + ", which other users may write (mode 777)");
}

}  // namespace
}  // namespace lumivex
