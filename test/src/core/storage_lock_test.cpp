// One editor per storage folder: the lock is exclusive, names its holder, and goes with the
// process that held it however that process ended.
#include "core/storage_lock.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>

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

TEST(StorageApplicationId, TheDefaultStorageHasTheConfiguredIdAndEveryOtherAnIdOfItsOwn) {
  const std::string home = "/home/u/.local/share/lumivex-nivo";
  EXPECT_EQ(storage_application_id("dev.lumivex.nivo", home, home), "dev.lumivex.nivo");
  const std::string first = storage_application_id("dev.lumivex.nivo", "/tmp/a/data/x", home);
  const std::string again = storage_application_id("dev.lumivex.nivo", "/tmp/a/data/x", home);
  const std::string other = storage_application_id("dev.lumivex.nivo", "/tmp/b/data/x", home);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  for (const std::string& id : {first, other}) {
    EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
    EXPECT_TRUE(id.starts_with("dev.lumivex.nivo.s")) << id;
    EXPECT_LE(id.size(), 255u);
  }
}

}  // namespace
}  // namespace lumivex
