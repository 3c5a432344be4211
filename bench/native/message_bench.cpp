// The shell's cost of a page message that is refused for its nesting, and of reading a large
// POSTed body, against one plain pass over (or copy of) the same bytes, measured in one run.
//   cmake --build <dir> --target lumivex_bench_messages &&
//   <dir>/bench/native/lumivex_bench_messages

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gtk/bridge_script.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double median_ms(int runs, F&& body) {
  body();  // warm-up
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    body();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

volatile std::size_t sink;

void put_u32(std::vector<std::uint8_t>& body, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  constexpr std::size_t kSize = std::size_t{128} << 20;

  // 128 MiB of "[" and 128 MiB of a string's content: refused at once, and scanned whole.
  const std::string deep(kSize, '[');
  std::string wide = R"({"cmd":"save_text_file","args":{"path":"/nowhere/x","content":")";
  wide.append(kSize, 'a');
  wide += "\"}}";
  const double deep_ms =
      median_ms(runs, [&] { sink = lumivex::gtk::parse_command_message(deep).ok(); });
  const double scan_ms = median_ms(runs, [&] {
    lumivex::gtk::NestingScan scan;
    sink = lumivex::gtk::scan_nesting(scan, wide);
  });
  const double pass_ms = median_ms(
      runs, [&] { sink = static_cast<std::size_t>(std::count(wide.begin(), wide.end(), '[')); });

  // A 128 MiB save_binary_file body, read in the pieces a stream gives.
  const std::string text =
      R"({"cmd":"save_binary_file","args":{"path":"/t/a","data":{"__lumivexBytes":0}}})";
  std::vector<std::uint8_t> body;
  put_u32(body, static_cast<std::uint32_t>(text.size()));
  put_u32(body, 1);
  put_u32(body, static_cast<std::uint32_t>(kSize));
  body.insert(body.end(), text.begin(), text.end());
  body.resize(body.size() + kSize, 7);
  const double read_ms = median_ms(runs, [&] {
    std::size_t at = 0;
    auto message = lumivex::gtk::read_framed_body(
        [&](std::uint8_t* into, std::size_t size) -> std::optional<std::size_t> {
          const std::size_t n = std::min({size, body.size() - at, std::size_t{1} << 20});
          std::memcpy(into, body.data() + at, n);
          at += n;
          return n;
        },
        std::size_t{1} << 30);
    sink = message.ok();
  });
  const double copy_ms = median_ms(runs, [&] {
    std::vector<std::uint8_t> copy(body.begin(), body.end());
    sink = copy.size();
  });

  std::printf("128 MiB of \"[\" refused:        %8.3f ms\n", deep_ms);
  std::printf("128 MiB string, nesting scan:  %8.1f ms  (%.2fx one counting pass, %.1f ms)\n",
              scan_ms, scan_ms / pass_ms, pass_ms);
  std::printf("128 MiB body read:             %8.1f ms  (%.2fx one copy, %.1f ms)\n", read_ms,
              read_ms / copy_ms, copy_ms);
  return 0;
}
