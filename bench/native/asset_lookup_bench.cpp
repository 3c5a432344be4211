// Lookup of the embedded main bundle (decompression per request) against a plain copy of the
// same bytes and against the brotli command decoding the same stream, measured in one run.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/embedded_page_assets.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double median_ms(int runs, F&& body) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    body();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Keeps the optimiser from dropping work whose result is unused.
volatile std::size_t sink;

}  // namespace

int main() {
  lumivex::PageAssetTable table = lumivex::embedded_page_assets();
  std::string bundle;
  std::size_t largest = 0;
  for (const auto& [key, stream] : table.assets) {
    if (key.size() > 3 && key.ends_with(".js") && stream.size() > largest) {
      largest = stream.size();
      bundle = key;
    }
  }
  if (bundle.empty()) {
    std::fprintf(stderr, "the embedded page holds no script\n");
    return 1;
  }
  const auto stream = table.assets.at(bundle);
  const std::vector<std::uint8_t> plain = *lumivex::get_asset(table, bundle);

  double lookup = median_ms(40, [&] { sink = lumivex::get_asset(table, bundle)->size(); });
  double copy = median_ms(40, [&] {
    std::vector<std::uint8_t> out(plain.size());
    std::memcpy(out.data(), plain.data(), plain.size());
    sink = out[out.size() / 2];
  });

  char stream_path[] = "/tmp/lumivex-bench-XXXXXX";
  int fd = mkstemp(stream_path);
  if (fd < 0 || write(fd, stream.data(), stream.size()) != static_cast<ssize_t>(stream.size())) {
    std::perror("writing the stream");
    return 1;
  }
  close(fd);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("brotli"), const_cast<char*>("-d"), const_cast<char*>("-c"),
                  stream_path, nullptr};
  bool cli_ok = true;
  double cli = median_ms(15, [&] {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "brotli", &actions, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      cli_ok = false;
    }
  });
  posix_spawn_file_actions_destroy(&actions);
  unlink(stream_path);

  std::printf("main bundle %s: stored %zu bytes, decompressed %zu bytes (%.1f%%)\n", bundle.c_str(),
              stream.size(), plain.size(), 100.0 * stream.size() / plain.size());
  std::printf("memcpy of the bytes      %8.3f ms  (baseline)\n", copy);
  std::printf("lookup (decompress)      %8.3f ms  %7.1fx memcpy\n", lookup, lookup / copy);
  if (cli_ok) {
    std::printf("brotli -d on the stream  %8.3f ms  %7.1fx memcpy, %.2fx lookup\n", cli, cli / copy,
                cli / lookup);
  } else {
    std::printf("brotli -d could not be run\n");
  }
  return 0;
}
