#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumivex {

// One stored page file: its bytes as one Brotli stream, and their decoded length.
struct PageAsset {
  std::span<const std::uint8_t> stream;
  std::size_t size = 0;
};

// The page files built into the program, keyed by their path ("/index.html", "/assets/x.js").
// The streams are static data of the program: the table only refers to them.
struct PageAssetTable {
  std::unordered_map<std::string, PageAsset> assets;
  // 'sha256-<Base64 digest>' in single quotes, one per script file, in the build's order.
  std::vector<std::string> script_hashes;
  // Hashes of inline scripts by HTML page; empty while no page holds an inline script.
  std::map<std::string, std::vector<std::string>> inline_script_hashes;
};

// The decompressed bytes of `key`, decoded anew on each call into a buffer of the stored
// length; nothing for a missing key, a stream that does not decode, or one that decodes to
// another length.
std::optional<std::vector<std::uint8_t>> get_asset(const PageAssetTable& table,
                                                   std::string_view key);

// Every stored key, sorted.
std::vector<std::string> asset_keys(const PageAssetTable& table);

// The script hashes that apply to `page`: all script hashes, then the page's inline ones.
std::vector<std::string> script_hashes_for_page(const PageAssetTable& table, std::string_view page);

struct PageResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// Answers a request of the web view for a page file. `address` is the full request address
// ("lumivex://localhost/assets/x.js?v=2") or just its path ("/assets/x.js").
PageResponse serve_page_request(const PageAssetTable& table, std::string_view address);

}  // namespace lumivex
