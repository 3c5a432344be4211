// Lookup and serving of the embedded main bundle against one-shot Brotli decoding of the same
// stream into a buffer already of the decoded size, measured in one run.
//   cmake --build <dir> --target lumivex_bench_assets && <dir>/bench/native/lumivex_bench_assets

#include <brotli/decode.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/embedded_page_assets.h"
#include "core/glib_ptr.h"

namespace {

using Clock = std::chrono::steady_clock;

// One row of the report; every ratio column divides by the one-shot row's `ms`.
struct Measure {
  double ms = 0;      // median time of one run
  double faults = 0;  // minor page faults per run
};

// Process-wide count since start-up, so only the difference between two reads means anything.
long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

template <typename F>
Measure measure(int runs, F&& body) {
  // The warm-up falls outside both the timings and the fault count, which is first read after it,
  // so first-touch faults of buffers and caches are excluded.
  body();  // warm-up
  std::vector<double> times;
  long faults = minor_faults();
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    body();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  faults = minor_faults() - faults;
  std::sort(times.begin(), times.end());
  // Takes the upper middle with no averaging: with 60 runs it is times[30]; with 1 run, times[0].
  // Faults are a mean, e.g. 120 faults over 60 runs give 2.0.
  return {times[times.size() / 2], static_cast<double>(faults) / runs};
}

// Keeps the optimiser from dropping work whose result is unused.
volatile std::size_t sink;

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for a non-number, which the clamp raises to one run; the default is 60.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  lumivex::PageAssetTable table = lumivex::embedded_page_assets();
  std::string bundle;
  std::size_t largest = 0;
  for (const auto& [key, asset] : table.assets) {
    // Compares stored (compressed) sizes, and the strict `>` keeps the first of equal sizes met in
    // the table's order.
    if (key.ends_with(".js") && asset.stream.size() > largest) {
      largest = asset.stream.size();
      bundle = key;
    }
  }
  if (bundle.empty()) {
    std::fprintf(stderr, "the embedded page holds no script\n");
    return 1;
  }
  const auto stream = table.assets.at(bundle).stream;
  const std::size_t size = table.assets.at(bundle).size;
  const std::string address = "lumivex://localhost" + bundle;

  // Allocated once, outside the timed body, so the baseline times decoding alone into a buffer of
  // the final size.
  std::vector<std::uint8_t> out(size);
  bool one_shot_ok = true;
  Measure one_shot = measure(runs, [&] {
    // In and out: the capacity goes in and the bytes written come back, so it is reset on every
    // run.
    std::size_t decoded = out.size();
    if (BrotliDecoderDecompress(stream.size(), stream.data(), &decoded, out.data()) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        decoded != size) {
      // Only recorded; the report is refused after all the measures, below.
      one_shot_ok = false;
    }
    sink = out[decoded / 2];
  });
  // Uses only the size of what get_asset returns, so the time is that of the call itself.
  Measure lookup = measure(runs, [&] { sink = lumivex::get_asset(table, bundle)->size(); });
  Measure serve =
      measure(runs, [&] { sink = lumivex::serve_page_request(table, address).body.size(); });
  // What the scheme handler gives WebKit: the answer's buffer as GBytes.
  Measure hand_over = measure(runs, [&] {
    // The answer's body is moved into the GBytes, so this row adds only the handover to the
    // page-request row.
    lumivex::PageResponse answer = lumivex::serve_page_request(table, address);
    lumivex::GBytesPtr bytes = lumivex::take_bytes(std::move(answer.body));
    sink = g_bytes_get_size(bytes.get());
  });
  // Checked after every measure has run, so a failed decode prints no table at all.
  if (!one_shot_ok) {
    std::fprintf(stderr, "one-shot decoding of %s failed\n", bundle.c_str());
    return 1;
  }

  std::printf("main bundle %s: stored %zu bytes, decoded %zu bytes; median of %d runs\n",
              bundle.c_str(), stream.size(), size, runs);
  std::printf("%-44s %8.3f ms  %6.1f faults  (baseline)\n",
              "one-shot decode into a buffer of the size", one_shot.ms, one_shot.faults);
  // Example: 3.0 ms against a one-shot 2.0 ms prints 1.50x.
  std::printf("%-44s %8.3f ms  %6.1f faults  %5.2fx\n", "lookup (4,096-byte steps, new buffer)",
              lookup.ms, lookup.faults, lookup.ms / one_shot.ms);
  std::printf("%-44s %8.3f ms  %6.1f faults  %5.2fx\n", "page request (lookup, type, answer)",
              serve.ms, serve.faults, serve.ms / one_shot.ms);
  std::printf("%-44s %8.3f ms  %6.1f faults  %5.2fx\n", "page request handed over as GBytes",
              hand_over.ms, hand_over.faults, hand_over.ms / one_shot.ms);
  return 0;
}
