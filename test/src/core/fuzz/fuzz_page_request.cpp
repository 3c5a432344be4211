// Request serving: any address is answered from the table alone, with a stored file or the page
// itself, and any bytes given to the decoder as a stream decode or fail without harm.

#include <brotli/encode.h>

#include <cstdint>
#include <cstdlib>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "core/page_assets.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// A std::list keeps each stored stream at a fixed address as more are added, so the spans held by
// the tables stay valid.
std::list<std::vector<std::uint8_t>> streams;

void add(lumivex::PageAssetTable& table, const std::string& key, const std::string& text,
         bool corrupt = false) {
  // The buffer is sized to the encoder's bound; `size` goes in as that capacity and comes back as
  // the length actually written.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  // Halving the compressed stream while the entry still claims the full decoded length makes this
  // asset fail to decode.
  if (corrupt) out.resize(size / 2);
  streams.push_back(std::move(out));
  table.assets[key] = {std::span<const std::uint8_t>(streams.back()), text.size()};
}

struct Tables {
  lumivex::PageAssetTable full;
  lumivex::PageAssetTable without_index;
  std::set<std::string> bodies;
};

// The tables are built once on first use and shared by every fuzz run.
const Tables& tables() {
  static const Tables t = [] {
    Tables t;
    const std::pair<const char*, const char*> files[] = {
        {"/index.html", "<!doctype html><html></html>"},
        {"/assets/index-a1.js", "export default 1;"},
        {"/assets/sub/index.html", "<html>sub</html>"},
        {"/docs.html", "<p>docs</p>"},
        {"/a b/c%.css", "p{}"},
        {"/icon.svg", "<svg/>"},
    };
    for (const auto& [key, text] : files) {
      add(t.full, key, text);
      t.bodies.insert(text);
    }
    // Its text is left out of `bodies`, so the body check below fails if this broken asset is ever
    // served.
    add(t.full, "/broken.js", "never served", true);
    // This table has no "/index.html" page, so an address that falls back to the page should get a
    // 500.
    add(t.without_index, "/assets/index-a1.js", "export default 1;");
    return t;
  }();
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Tables& t = tables();
  // A leading 0xB7 sends the remaining bytes straight to the decoder as one asset, declared at
  // four times their length.
  if (size > 0 && data[0] == 0xB7) {
    lumivex::PageAssetTable raw;
    // Any stream, with a decoded length that may be right, short or long.
    raw.assets["/x"] = {std::span<const std::uint8_t>(data + 1, size - 1), (size - 1) * 4};
    (void)lumivex::get_asset(raw, "/x");
    return 0;
  }
  std::string address(reinterpret_cast<const char*>(data), size);

  lumivex::PageResponse response = lumivex::serve_page_request(t.full, address);
  check(response.status == 200);
  // Every address must get exactly one of the stored bodies.
  check(t.bodies.count(std::string(response.body.begin(), response.body.end())) == 1);
  check(!response.content_type.empty());
  check(response.headers.size() == 1 && response.headers[0].first == "Access-Control-Allow-Origin");

  lumivex::PageResponse bare = lumivex::serve_page_request(t.without_index, address);
  // Only the one stored script or a 500 can come back from this table.
  check(bare.status == 200 || bare.status == 500);
  check(bare.status == 500 ||
        std::string(bare.body.begin(), bare.body.end()) == "export default 1;");
  return 0;
}
