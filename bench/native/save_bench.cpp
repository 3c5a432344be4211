// The cost of a 20 MB save into a file with a second hard link (written in place, a record of its
// old and new bytes kept in the record folder until the new ones are on disk) against a save into
// a plain file (a temporary file renamed over it), in the same folder and the same run; and of a
// save through a symbolic link, which is a plain save of the file it names.
//   cmake --build <dir> --target lumivex_bench_saves && <dir>/bench/native/lumivex_bench_saves
//   [FOLDER]

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/native_commands.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::size_t kSize = 20 * 1000 * 1000;
constexpr int kRuns = 9;

// Each run saves new bytes over the old file of the same size, as a repeated export does.
template <typename F>
double median_ms(F&& body) {
  body(0);  // warm-up
  std::vector<double> times;
  for (int i = 1; i <= kRuns; ++i) {
    auto start = Clock::now();
    body(i);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string pattern =
      (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) / "lumivex-bench-save-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = pattern;
  const lumivex::SaveRecords records{dir / "records"};
  std::vector<std::uint8_t> bytes(kSize);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31);
  auto save = [&](const fs::path& path, int run) {
    bytes[0] = static_cast<std::uint8_t>(run);
    if (auto saved = lumivex::save_bytes_to_path(path, bytes, records); !saved) {
      std::fprintf(stderr, "%s\n", saved.error().c_str());
      std::exit(1);
    }
  };
  const fs::path plain = dir / "plain.glb";
  const fs::path linked = dir / "linked.glb";
  const fs::path real = dir / "real.glb";
  const fs::path link = dir / "link.glb";
  save(plain, 0);
  save(linked, 0);
  fs::create_hard_link(linked, dir / "second-name.glb");
  save(real, 0);
  fs::create_symlink("real.glb", link);

  const double plain_ms = median_ms([&](int run) { save(plain, run); });
  const double linked_ms = median_ms([&](int run) { save(linked, run); });
  const double link_ms = median_ms([&](int run) { save(link, run); });
  std::printf("20 MB save, median of %d, in %s\n", kRuns, dir.c_str());
  std::printf("  plain file                      %8.1f ms  1.00x\n", plain_ms);
  std::printf("  a file with a second hard link  %8.1f ms  %.2fx\n", linked_ms,
              linked_ms / plain_ms);
  std::printf("  through a symbolic link         %8.1f ms  %.2fx\n", link_ms, link_ms / plain_ms);
  fs::remove_all(dir);
  return 0;
}
