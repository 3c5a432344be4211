#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/kept_copy.h"
#include "core/native_commands.h"

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumivex-core-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& relative) const { return (path_ / relative).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The record folder of this test process, for tests that do not look at records themselves: made
// by the first save that keeps a record, removed when the process that named it ends.
class TestRecords {
 public:
  TestRecords()
      : owner_(::getpid()),
        records_{(std::filesystem::temp_directory_path() /
                  ("lumivex-core-records-" + std::to_string(owner_)))
                     .string()} {}
  TestRecords(const TestRecords&) = delete;
  TestRecords& operator=(const TestRecords&) = delete;
  ~TestRecords() {
    std::error_code ec;
    if (::getpid() == owner_) std::filesystem::remove_all(records_.folder, ec);
  }
  const lumivex::SaveRecords& records() const { return records_; }

 private:
  pid_t owner_;
  lumivex::SaveRecords records_;
};

inline const lumivex::SaveRecords& test_records() {
  static const TestRecords records;
  return records.records();
}

// The file commands' state, their in-place saves keeping records in `records`.
inline lumivex::FileCommandState file_commands(const lumivex::SaveRecords& records) {
  lumivex::FileCommandState state;
  state.records = records;
  return state;
}
