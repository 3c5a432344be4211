// One editor per storage folder: the lock is exclusive, names its holder, and goes with the
// process that held it however that process ended.
#include "core/storage_lock.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child_answer.h"
#include "temp_dir.h"

namespace lumivex {
namespace {

bool locked(const StorageLockAttempt& attempt) {
  return std::holds_alternative<StorageLock>(attempt);
}

long holder_of(const StorageLockAttempt& attempt) {
  const auto* in_use = std::get_if<StorageInUse>(&attempt);
  return in_use != nullptr ? in_use->holder : -2;
}

// A child process that takes the lock and waits until it is killed; answers its id once the lock
// is taken, or -1.
pid_t child_holding(const std::string& folder) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    StorageLockAttempt attempt = lock_storage(folder);
    const char mark = locked(attempt) ? 'y' : 'n';
    [[maybe_unused]] const ssize_t written = write(ready[1], &mark, 1);
    for (;;) pause();
  }
  close(ready[1]);
  char mark = 0;
  const bool taken = read(ready[0], &mark, 1) == 1 && mark == 'y';
  close(ready[0]);
  if (!taken) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

constexpr uid_t kNobody = 65534;

// Runs `body` in a child process that the modes of files bind: as "nobody" when the tests run as
// root, who may write where no mode allows it. `dir` is handed to that user first.
std::optional<std::string> unprivileged(const TempDir& dir,
                                        const std::function<std::string()>& body) {
  if (geteuid() == 0 && chown(dir.path().c_str(), kNobody, kNobody) != 0) return std::nullopt;
  return answer_of_child([&]() -> std::string {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      return "cannot leave root";
    }
    return body();
  });
}

// What a start with this claim does: runs with or without the lock, telling the page that its
// storage keeps nothing, or is refused because another has the storage or it cannot be locked.
std::string outcome(const StorageClaimAttempt& attempt) {
  if (const auto* claim = std::get_if<StorageClaim>(&attempt)) {
    return std::string(claim->lock ? "locked" : "unlocked") +
           (claim->unkept ? ", keeps nothing" : "") +
           (claim->unlocked ? ", warns: " + *claim->unlocked : "");
  }
  return std::holds_alternative<StorageInUse>(attempt) ? "in use" : "refused";
}

// What a first start does, and a second one while the first runs, on a storage folder of a mode
// whose lock file someone has made into something else. Modes bind: run without root's rights.
struct LockCase {
  const char* lock_file;
  std::function<void(const std::string& lock, const std::string& elsewhere)> make;
  mode_t storage_mode;
  const char* starts;
};

std::string lock_table_row(const LockCase& row) {
  TempDir dir;
  const std::string folder = dir / "storage";
  const std::optional<std::string> report = unprivileged(dir, [&] {
    if (mkdir(folder.c_str(), 0700) != 0) return std::string("no folder");
    row.make(folder + "/" + kStorageLockName, dir / "elsewhere");
    chmod(folder.c_str(), row.storage_mode);
    std::string said;
    {
      StorageClaimAttempt first = claim_storage(folder);
      StorageClaimAttempt second = claim_storage(folder);
      said = outcome(first) + ", then " + outcome(second);
    }
    chmod(folder.c_str(), 0700);
    return said;
  });
  return report.value_or("the child failed");
}

TEST(StorageLock, ASecondStartOnStorageItCouldWriteNeverRunsWhateverTheLockFileHasBecome) {
  const auto nothing = [](const std::string&, const std::string&) {};
  const auto folder = [](const std::string& lock, const std::string&) {
    mkdir(lock.c_str(), 0700);
  };
  const std::vector<LockCase> table = {
      {"missing", nothing, 0700, "locked, then in use"},
      {"left by an ended editor",
       [](const std::string& lock, const std::string&) { spit(lock, "99999999\n"); }, 0700,
       "locked, then in use"},
      {"a folder", folder, 0700, "locked, then in use"},
      {"a symbolic link to a file elsewhere",
       [](const std::string& lock, const std::string& elsewhere) {
         spit(elsewhere, "");
         symlink(elsewhere.c_str(), lock.c_str());
       },
       0700, "locked, then in use"},
      {"a symbolic link to nothing",
       [](const std::string& lock, const std::string& elsewhere) {
         symlink(elsewhere.c_str(), lock.c_str());
       },
       0700, "locked, then in use"},
      {"a file of mode 0400",
       [](const std::string& lock, const std::string&) {
         spit(lock, "");
         chmod(lock.c_str(), 0400);
       },
       0700, "locked, then in use"},
      // The folder itself cannot be opened to lock: the lock file alone keeps the second out,
      // and where it cannot either, the first is refused too.
      {"missing, in a folder of mode 0300", nothing, 0300, "locked, then in use"},
      {"a folder, in a folder of mode 0300", folder, 0300, "refused, then refused"},
      // Nothing written there is kept, so no copy could lose anything to another; the folder's
      // lock is taken all the same where it can be.
      {"missing, in a folder of mode 0500", nothing, 0500, "locked, keeps nothing, then in use"},
      {"a folder, in a folder of mode 0500", folder, 0500, "locked, keeps nothing, then in use"},
      {"missing, in a folder of mode 0100", nothing, 0100,
       "unlocked, keeps nothing, then unlocked, keeps nothing"},
  };
  for (const LockCase& row : table) {
    EXPECT_EQ(lock_table_row(row), std::string(row.starts)) << "editor.lock " << row.lock_file;
  }
}

TEST(StorageLock, AStorageThatCanBeWrittenButNotLockedIsRefusedWithBothReasons) {
  TempDir dir;
  const std::string folder = dir / "storage";
  const std::string lock = folder + "/" + kStorageLockName;
  const std::optional<std::string> said = unprivileged(dir, [&] {
    mkdir(folder.c_str(), 0700);
    mkdir(lock.c_str(), 0700);
    chmod(folder.c_str(), 0300);
    StorageClaimAttempt claim = claim_storage(folder);
    chmod(folder.c_str(), 0700);
    const auto* error = std::get_if<Error>(&claim);
    return error != nullptr ? error->message : outcome(claim);
  });
  EXPECT_EQ(said, "cannot lock the storage folder " + folder +
                      " (Permission denied) nor its lock "
                      "file " +
                      lock + " (Is a directory)");
}

template <int kErrno>
int failing(int) {
  errno = kErrno;
  return -1;
}

// A file system that takes no locks at all (a network one without its lock service) fails both
// lock calls with ENOLCK or EOPNOTSUPP: there a start runs, with a warning, or no copy could ever
// run on it. Any other failure, or a lock that another holds, still keeps the start out.
TEST(StorageLock, AFileSystemWithoutLocksStartsWithAWarningAndAnyOtherFailureIsRefused) {
  const LockCalls system = system_lock_calls();
  struct Row {
    const char* what;
    LockCalls calls;
    std::string starts;
  };
  const std::string warns = "unlocked, warns: the file system of {folder} takes no locks (";
  const std::string unguarded = "), so a second copy on it would not be kept out";
  const std::vector<Row> table = {
      {"none on either",
       {failing<ENOLCK>, failing<ENOLCK>},
       warns + "No locks available" + unguarded},
      {"none supported",
       {failing<EOPNOTSUPP>, failing<EOPNOTSUPP>},
       warns + "Operation not supported" + unguarded},
      {"one of each",
       {failing<EOPNOTSUPP>, failing<ENOLCK>},
       warns + "Operation not supported; No locks available" + unguarded},
      {"the folder's alone", {failing<ENOLCK>, system.lock_file}, "locked"},
      {"the lock file's alone", {system.lock_folder, failing<ENOLCK>}, "locked"},
      {"none on the folder, the lock file's failing otherwise",
       {failing<ENOLCK>, failing<EIO>},
       "refused"},
      {"the folder's failing otherwise", {failing<EIO>, failing<ENOLCK>}, "refused"},
      {"the folder's held by another", {failing<EWOULDBLOCK>, failing<ENOLCK>}, "in use"},
      {"the lock file's held by another", {failing<ENOLCK>, failing<EAGAIN>}, "in use"},
  };
  for (const Row& row : table) {
    TempDir dir;
    const std::string folder = dir / "storage";
    std::string said = outcome(claim_storage(folder, row.calls));
    if (const std::size_t at = said.find(folder); at != std::string::npos) {
      said.replace(at, folder.size(), "{folder}");
    }
    EXPECT_EQ(said, row.starts) << "locks: " << row.what;
  }
}

TEST(StorageLock, AStorageThatCannotBeWrittenSaysWhyNothingIsKept) {
  TempDir dir;
  const std::string folder = dir / "storage";
  const std::optional<std::string> said = unprivileged(dir, [&] {
    mkdir(folder.c_str(), 0500);
    StorageClaimAttempt claim = claim_storage(folder);
    const auto* taken = std::get_if<StorageClaim>(&claim);
    return taken != nullptr ? taken->unkept.value_or("kept") : outcome(claim);
  });
  EXPECT_EQ(said, "cannot write into the storage folder " + folder + ": Permission denied");
}

// A read-only mount binds root too: a bind mount of the folder in a mount namespace of the
// child's own, where this machine lets a process make one.
TEST(StorageLock, AStorageOnAReadOnlyMountKeepsNothingAndStillKeepsASecondStartOut) {
  TempDir dir;
  const std::string folder = dir / "storage";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::optional<std::string> report = answer_of_child([&]() -> std::string {
    if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return "skipped";
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "skipped";
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return "skipped";
    if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      return "skipped";
    }
    StorageClaimAttempt first = claim_storage(folder);
    StorageClaimAttempt second = claim_storage(folder);
    const auto* claim = std::get_if<StorageClaim>(&first);
    return outcome(first) + ", then " + outcome(second) + ": " +
           (claim != nullptr ? claim->unkept.value_or("") : "");
  });
  ASSERT_TRUE(report.has_value());
  if (report == "skipped") GTEST_SKIP() << "no mount namespace can be made here";
  EXPECT_EQ(report, "locked, keeps nothing, then in use: cannot write into the storage folder " +
                        folder + ": Read-only file system");
}

TEST(StorageLock, AFreeStorageIsLockedInAFolderMadeForItAndNamesThisProcess) {
  TempDir dir;
  const std::string folder = dir / "data/lumivex-nivo";
  StorageLockAttempt attempt = lock_storage(folder);
  ASSERT_TRUE(locked(attempt));
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(slurp(folder + "/" + kStorageLockName), std::to_string(getpid()) + "\n");
}

TEST(StorageLock, ASecondLockWhileTheFirstIsHeldIsRefusedAndATakenOneFreesIt) {
  TempDir dir;
  const std::string folder = dir / "storage";
  {
    StorageLockAttempt first = lock_storage(folder);
    ASSERT_TRUE(locked(first));
    // Moved, it still holds.
    StorageLock moved = std::move(std::get<StorageLock>(first));
    EXPECT_EQ(holder_of(lock_storage(folder)), getpid());
  }
  EXPECT_TRUE(locked(lock_storage(folder)));
}

TEST(StorageLock, ALockHeldByAnotherProcessIsRefusedUntilThatProcessIsKilled) {
  TempDir dir;
  const std::string folder = dir / "storage";
  const pid_t child = child_holding(folder);
  ASSERT_GT(child, 0);
  EXPECT_EQ(holder_of(lock_storage(folder)), child);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  StorageLockAttempt after = lock_storage(folder);
  ASSERT_TRUE(locked(after));
  EXPECT_EQ(slurp(folder + "/" + kStorageLockName), std::to_string(getpid()) + "\n");
}

TEST(StorageLock, ALockFileLeftByAnEndedEditorIsTakenOver) {
  TempDir dir;
  const std::string folder = dir / "storage";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  spit(folder + "/" + kStorageLockName, "99999999\nleft over\n");
  StorageLockAttempt attempt = lock_storage(folder);
  ASSERT_TRUE(locked(attempt));
  EXPECT_EQ(slurp(folder + "/" + kStorageLockName), std::to_string(getpid()) + "\n");
}

TEST(StorageLock, AHolderThatWroteNoIdIsStillAHolder) {
  TempDir dir;
  const std::string folder = dir / "storage";
  StorageLockAttempt first = lock_storage(folder);
  ASSERT_TRUE(locked(first));
  spit(folder + "/" + kStorageLockName, "");
  EXPECT_EQ(holder_of(lock_storage(folder)), -1);
}

TEST(StorageLock, AStorageThatCannotBeMadeFailsWithTheSystemsText) {
  TempDir dir;
  spit(dir / "file", "not a folder");
  StorageLockAttempt attempt = lock_storage(dir / "file/storage");
  const auto* error = std::get_if<Error>(&attempt);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->message,
            "cannot create the storage folder " + (dir / "file/storage") + ": Not a directory");
}

}  // namespace
}  // namespace lumivex
