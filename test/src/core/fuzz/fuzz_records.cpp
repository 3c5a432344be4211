// Records of killed saves: any bytes under a file's record name are settled without harm, and
// change the file only as a whole record of a save the file was torn by would.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/kept_copy.h"

namespace {

namespace fs = std::filesystem;

void check(bool condition) {
  if (!condition) std::abort();
}

const std::string kOld = "{\"old\": \"the bytes before the save, long enough to tear\"}\n";

// The folder of the runs, removed when the fuzzer ends.
struct Place {
  std::string dir;
  std::string file;
  lumivex::SaveRecords records;
  ~Place() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

const Place& place() {
  static const Place made = [] {
    std::string pattern = (fs::temp_directory_path() / "lumivex-fuzz-records-XXXXXX").string();
    const std::string dir = ::mkdtemp(pattern.data());
    ::mkdir((dir + "/kept-saves").c_str(), 0700);
    return Place{dir, dir + "/figure.json", lumivex::SaveRecords{dir + "/kept-saves"}};
  }();
  return made;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

// The first byte picks the record: the input's bytes as they are (even), or a whole record of a
// save of the input's bytes (odd) that a kill tore after the first byte's worth of them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Place& at = place();
  const std::string payload(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool whole = (data[0] & 1) != 0;
  const std::size_t torn_at = std::min<std::size_t>(data[0] >> 1, payload.size());
  ::unlink(at.file.c_str());
  spit(at.file, kOld);
  const int file = ::open(at.file.c_str(), O_RDWR | O_CLOEXEC);
  check(file >= 0);
  const std::optional<lumivex::FileIdentity> id = lumivex::identity_of(file);
  check(id.has_value());
  const std::string record = at.records.folder + "/" + lumivex::kept_record_name(id->key);
  std::string left = kOld;
  if (whole) {
    const int fd = ::open(record.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    check(fd >= 0);
    const auto bytes = [](const std::string& text) {
      return lumivex::from_memory(
          std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    check(lumivex::write_kept_record(fd, *id, at.file, bytes(kOld), bytes(payload)) == 0);
    ::close(fd);
    left = payload.substr(0, torn_at) + (torn_at < kOld.size() ? kOld.substr(torn_at) : "");
    check(::pwrite(file, left.data(), left.size(), 0) == static_cast<ssize_t>(left.size()));
  } else {
    spit(record, payload);
  }
  ::close(file);
  const lumivex::Status settled = lumivex::settle_killed_save_of(at.file, at.records);
  check(settled.ok());
  const std::string now = slurp(at.file);
  // What the kill left, or that save finished; never anything else.
  check(now == left || (whole && now == payload));
  // A torn file of a whole record is finished, and no record stays behind.
  if (whole && left != kOld && left != payload && left.size() >= kOld.size()) check(now == payload);
  check(!fs::exists(record));
  return 0;
}
