#include "core/kept_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "core/file_names.h"
#include "core/kept_format.h"
#include "core/kept_judge.h"
#include "core/kept_previous.h"
#include "core/temp_files.h"
#include "core/user_folders.h"

namespace lumivex {
namespace {

// Records whose files are not found under their saved names are kept this long, and this many.
constexpr std::time_t kStaleAfter = 30 * 24 * 60 * 60;
constexpr std::size_t kMostRecords = 64;

// The record folder, made (mode 0700) when `create` says so and it is missing. Invalid where it
// cannot be had, or where it is not one only this user can reach: another owner, a mode that
// lets others in, or no folder at all.
Fd open_record_folder(const SaveRecords& records, bool create) {
  if (records.folder.empty()) return Fd(-1);
  if (create && ::mkdir(records.folder.c_str(), 0700) != 0 && errno == ENOENT) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(records.folder).parent_path(), ec);
    ::mkdir(records.folder.c_str(), 0700);
  }
  Fd dir(::open(records.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!dir.valid() || ::fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    return Fd(-1);
  }
  return dir;
}

bool refuses_writing(int errno_value) {
  return errno_value == EACCES || errno_value == EPERM || errno_value == EROFS ||
         errno_value == ETXTBSY;
}

// Where a record cannot be made for want of room or of the right to write, the file is written
// without one.
bool no_room_for_record(int errno_value) {
  return refuses_writing(errno_value) || errno_value == ENOSPC || errno_value == EDQUOT ||
         takes_no_locks(errno_value);
}

void remove_record(int dir, const std::string& name) {
  ::unlinkat(dir, name.c_str(), 0);
  ::fsync(dir);
}

// A new record under the temporary name `name`, locked, or none with `error`. Only its owner may
// read it: the old bytes may be another user's. One no one can lock would never be taken for
// settling either: none is made.
Fd create_record_temp(int dir, const LockCalls& locks, std::string& name, int& error) {
  Fd copy = create_temp(dir, 0600, locks, name, error);
  if (copy.valid() && error != 0) {
    ::unlinkat(dir, name.c_str(), 0);
    return Fd(-1);
  }
  return copy;
}

// The record `name` opened and locked, when it is a file of ours that no save is writing. A record
// has one name: another would make it some other file's too.
Fd take_record(int dir, const std::string& name, const LockCalls& locks, struct stat& kept) {
  Fd record(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!record.valid()) return record;
  struct stat named {};
  if (::fstat(record.get(), &kept) != 0 || !S_ISREG(kept.st_mode) || kept.st_uid != ::geteuid() ||
      kept.st_nlink != 1 || locks.lock_own_file(record.get(), LOCK_EX | LOCK_NB) != 0 ||
      ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_dev != kept.st_dev || named.st_ino != kept.st_ino) {
    return Fd(-1);
  }
  return record;
}

// Where the file of a record was looked for: found, known to be gone (its inode went to another
// file), or not where it was looked for (it may have another name elsewhere).
struct FileToSettle {
  enum Found { file, gone, elsewhere } found = elsewhere;
  Fd fd{-1};
  // Why the file may be looked at but not written: the system's message that refused opening it
  // for writing, or why it may be another file than the one the save was writing.
  std::optional<std::string> read_only;
};

FileToSettle not_settled(FileToSettle::Found found) {
  FileToSettle none;
  none.found = found;
  return none;
}

// Opens the file `path` names for settling a record of `id`, when it may still be that file: the
// same key and generation. One of another owner, or on a file system that cannot tell a later
// file on the inode from it, is only read, so that no one else's file is ever written.
FileToSettle open_to_settle(const std::string& path, const FileIdentity& id) {
  // Looked at before it is opened: what is not a regular file is never opened here.
  const std::optional<FileKey> named = key_of_regular_file(path);
  if (!named) return {};
  if (*named != id.key) {
    const bool reused = inode_reused(id, FileIdentity{*named, id.owner, 0, false});
    return not_settled(reused ? FileToSettle::gone : FileToSettle::elsewhere);
  }
  FileToSettle found;
  found.fd = Fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!found.fd.valid() && refuses_writing(errno)) {
    found.read_only = os_message(errno);
    found.fd = Fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  }
  struct stat st {};
  if (!found.fd.valid() || ::fstat(found.fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const std::optional<FileIdentity> now = identity_of(found.fd.get());
  if (!now || now->key != id.key) return {};
  if (inode_reused(id, *now)) return not_settled(FileToSettle::gone);
  // Either may be another file that took the inode: it is judged, never written.
  if (now->owner != id.owner) {
    found.read_only = "it belongs to another user than the file that save was writing";
  } else if (!told_apart(*now)) {
    found.read_only = "its file system cannot tell it from a later file given the same inode";
  }
  found.found = FileToSettle::file;
  return found;
}

using FindFile = std::function<FileToSettle(const RecordHead&)>;

// Puts right what a save killed while writing in place left, from the record `name` in the
// record folder `dir`, then removes the record. The record is used only when it is whole, and only
// over a file that still holds what that save left; such a file is given the rest of the new
// bytes. A file that holds the old or the new bytes whole, or anything else (an edit made since),
// is left as it is. A record whose save is under way (locked) is left alone; one that cannot be
// used, or whose file is gone, is removed; one whose file is not found, or could not be put right,
// stays for a later try. Answers why a torn file stays torn, if it does.
std::optional<std::string> settle_record(int dir, const std::string& name, const LockCalls& locks,
                                         const FindFile& find) {
  const std::optional<FileKey> key = key_in_record_name(name);
  if (!key) return std::nullopt;
  struct stat kept {};
  const Fd record = take_record(dir, name, locks, kept);
  if (!record.valid()) return std::nullopt;
  const std::optional<RecordHead> head = read_head(record.get(), kept.st_size);
  if (!head || head->id.key != *key) {
    remove_record(dir, name);
    return std::nullopt;
  }
  const FileToSettle file = find(*head);
  if (file.found == FileToSettle::gone) remove_record(dir, name);
  if (file.found != FileToSettle::file) return std::nullopt;
  struct stat st {};
  if (::fstat(file.fd.get(), &st) != 0) return os_message(errno);
  const std::optional<Holding> held = judge(record.get(), *head, file.fd.get(), st.st_size);
  if (held && held->kind == Holding::part_written) {
    if (file.read_only) return file.read_only;
    if (int err = finish_writing(file.fd.get(), record.get(), *head, held->written); err != 0) {
      return os_message(err);
    }
  }
  remove_record(dir, name);
  return std::nullopt;
}

// Takes over the record `name` the version before left, of the file found at the path `where`
// gives for its head (empty: not looked for). That version named the file by its device number
// and kept no owner or generation, so the record is rewritten in the current form, for the file
// it names, only where that file is surely the one it was made for and the user's own: the same
// device, inode and birth time, which that file system keeps. A record whose file is known to be
// gone, or that is not whole, is removed; one whose file is not found stays to be pruned as the
// current ones. Over a file that may be its own but cannot be told apart, it writes nothing, and
// answers why that file stays torn where it does.
std::optional<std::string> take_over_previous_record(
    int dir, const std::string& name, const LockCalls& locks,
    const std::function<std::string(const PreviousHead&)>& where) {
  const std::optional<PreviousKey> key = key_in_previous_name(name);
  if (!key) return std::nullopt;
  struct stat kept {};
  const Fd record = take_record(dir, name, locks, kept);
  if (!record.valid()) return std::nullopt;
  const std::optional<PreviousHead> head = read_previous_head(record.get(), kept.st_size);
  if (!head || head->key != *key) {
    remove_record(dir, name);
    return std::nullopt;
  }
  const std::string path = where(*head);
  const std::optional<PreviousKey> named =
      path.empty() ? std::nullopt : previous_key_of_regular_file(path);
  if (!named) return std::nullopt;
  if (*named != *key) {
    if (named->device == key->device && named->inode == key->inode && named->birth != 0 &&
        key->birth != 0) {
      remove_record(dir, name);
    }
    return std::nullopt;
  }
  const Fd file(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!file.valid() || ::fstat(file.get(), &st) != 0 || previous_key_of(file.get()) != *key) {
    return std::nullopt;
  }
  const std::optional<FileIdentity> id = identity_of(file.get());
  const int unread = errno;
  std::optional<std::string> refused;
  if (key->birth == 0) {
    refused = "its file system cannot tell it from a later file given the same inode";
  } else if (st.st_uid != ::getuid()) {
    refused = "it belongs to another user, and the earlier version's record does not say whose";
  } else if (!id) {
    refused = os_message(unread);
  }
  std::string temp;
  int error = 0;
  Fd copy = create_record_temp(dir, locks, temp, error);
  // Unjudged, the file may be torn: it is not to be read as whole.
  if (!copy.valid()) return refused ? refused : os_message(error);
  const FileIdentity made_for = id.value_or(FileIdentity{});
  error = rewrite_previous_record(record.get(), *head, made_for, copy.get());
  if (error == 0 && !refused && ::fsync(copy.get()) != 0) error = errno;
  if (error == 0 && !refused) {
    const int renamed = ::renameat2(dir, temp.c_str(), dir, kept_record_name(made_for.key).c_str(),
                                    RENAME_NOREPLACE) == 0
                            ? 0
                            : errno;
    if (renamed != 0) ::unlinkat(dir, temp.c_str(), 0);
    // A record of a later save of the file supersedes this one: that save wrote over this one's.
    if (renamed == 0 || renamed == EEXIST) {
      remove_record(dir, name);
      return std::nullopt;
    }
    return os_message(renamed);
  }
  std::optional<Holding> held;
  if (error == 0) {
    const RecordHead current{made_for, head->path, head->old_size, head->new_size};
    held = judge(copy.get(), current, file.get(), st.st_size);
  }
  ::unlinkat(dir, temp.c_str(), 0);
  if (error == EBADMSG || (error == 0 && (!held || held->kind != Holding::part_written))) {
    remove_record(dir, name);
    return std::nullopt;
  }
  return refused ? refused : std::optional<std::string>(os_message(error));
}

std::vector<std::string> record_names(int dir) {
  std::vector<std::string> names = names_in_folder(dir);
  std::erase_if(names, [](const std::string& name) { return !is_kept_copy_name(name); });
  return names;
}

// Removes the records nothing has settled for long, or past the number kept, of those whose files
// are not found under the names they were saved under. A record whose file is found waits until
// it can be settled, however long that takes.
void prune_records(int dir, const LockCalls& locks) {
  std::vector<std::pair<std::time_t, std::string>> not_found;
  for (const std::string& name : names_in_folder(dir)) {
    const bool previous = key_in_previous_name(name).has_value();
    if (!previous && !is_kept_copy_name(name)) continue;
    struct stat kept {};
    const Fd record = take_record(dir, name, locks, kept);
    if (!record.valid()) continue;
    // Looked at, not opened: a file that only took the inode is told apart when it is settled.
    if (previous) {
      const std::optional<PreviousHead> head = read_previous_head(record.get(), kept.st_size);
      if (head && previous_key_of_regular_file(head->path) == head->key) continue;
    } else {
      const std::optional<RecordHead> head = read_head(record.get(), kept.st_size);
      if (head && key_of_regular_file(head->path) == head->id.key) continue;
    }
    not_found.emplace_back(kept.st_mtime, name);
  }
  std::sort(not_found.begin(), not_found.end(), std::greater<>());
  const std::time_t now = std::time(nullptr);
  for (std::size_t i = 0; i < not_found.size(); ++i) {
    if (i < kMostRecords && now - not_found[i].first < kStaleAfter) continue;
    struct stat kept {};
    const Fd taken = take_record(dir, not_found[i].second, locks, kept);
    if (taken.valid()) remove_record(dir, not_found[i].second);
  }
}

// Settles the records whose saved path is one `concerns` names, each over the file that path
// names now; a record whose file has gone elsewhere stays for a read through its new name.
// Records of saves killed while writing them are removed with the other stale files.
void settle_records(const SaveRecords& records,
                    const std::function<bool(const std::string&)>& concerns) {
  Fd dir = open_record_folder(records, false);
  if (!dir.valid()) return;
  tidy_folder(dir.get(), records.locks);
  for (const std::string& name : names_in_folder(dir.get())) {
    take_over_previous_record(dir.get(), name, records.locks, [&](const PreviousHead& head) {
      return concerns(head.path) ? head.path : std::string();
    });
  }
  for (const std::string& name : record_names(dir.get())) {
    settle_record(dir.get(), name, records.locks, [&](const RecordHead& head) {
      return concerns(head.path) ? open_to_settle(head.path, head.id) : FileToSettle{};
    });
  }
  prune_records(dir.get(), records.locks);
}

}  // namespace

SaveRecords user_save_records(const std::string& application) {
  return SaveRecords{user_data_folder(application) + "/kept-saves"};
}

void KeptRecord::drop() {
  ::unlinkat(dir.get(), name.c_str(), 0);
  ::fsync(dir.get());
  fd = Fd(-1);
}

int keep_record(const SaveRecords& records, const std::string& path, int file, off_t size,
                const ByteSource& fresh, std::optional<KeptRecord>& kept) {
  kept.reset();
  Fd dir = open_record_folder(records, true);
  if (!dir.valid()) return 0;
  const std::optional<FileIdentity> id = identity_of(file);
  if (!id) return errno;
  std::string temp;
  int error = 0;
  Fd copy = create_record_temp(dir.get(), records.locks, temp, error);
  if (!copy.valid()) return no_room_for_record(error) ? 0 : error;
  error = write_kept_record(copy.get(), *id, path, from_file(file, size), fresh);
  if (error == 0 && ::fsync(copy.get()) != 0) error = errno;
  const std::string name = kept_record_name(id->key);
  if (error == 0 && ::renameat(dir.get(), temp.c_str(), dir.get(), name.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlinkat(dir.get(), temp.c_str(), 0);
    return no_room_for_record(error) ? 0 : error;
  }
  ::fsync(dir.get());
  const ByteSource old_bytes =
      from_file(copy.get(), size, layout_of(RecordHead{*id, path, size, fresh.size}).old_at);
  kept = KeptRecord{std::move(dir), name, std::move(copy), old_bytes};
  return 0;
}

Status settle_killed_save_of(const std::string& path, const SaveRecords& records) {
  const std::optional<FileKey> key = key_of_regular_file(path);
  if (!key) return ok_status();
  Fd dir = open_record_folder(records, false);
  if (!dir.valid()) return ok_status();
  std::optional<std::string> torn;
  if (const std::optional<PreviousKey> previous = previous_key_of_regular_file(path)) {
    const std::string name = previous_record_name(*previous);
    if (::faccessat(dir.get(), name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
      torn = take_over_previous_record(dir.get(), name, records.locks,
                                       [&](const PreviousHead&) { return path; });
    }
  }
  const std::string name = kept_record_name(*key);
  if (!torn && ::faccessat(dir.get(), name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
    torn = settle_record(dir.get(), name, records.locks,
                         [&](const RecordHead& head) { return open_to_settle(path, head.id); });
  }
  if (!torn) return ok_status();
  return Error{
      "read failed: " + page_text_of_path(path) +
      " is incomplete, a save into it was stopped part-way and it cannot be finished: " + *torn};
}

void settle_kept_saves(const SaveRecords& records) {
  settle_records(records, [](const std::string&) { return true; });
}

void settle_saves_in_folder(const SaveRecords& records, const std::string& folder) {
  settle_records(records, [&](const std::string& saved) { return folder_of(saved) == folder; });
}

}  // namespace lumivex
