#include "core/page_assets.h"

#include <brotli/decode.h>
#include <glib.h>

#include <algorithm>
#include <memory>

#include "core/app_config.h"
#include "core/content_type.h"
#include "core/glib_ptr.h"

namespace lumivex {
namespace {

constexpr std::size_t kStep = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// Decodes the whole stream straight into a buffer of the stored decoded length, in 4,096-byte
// steps of input and output; a stream that decodes to any other length counts as broken.
std::optional<std::vector<std::uint8_t>> decompress(const PageAsset& asset) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  const std::span<const std::uint8_t> stream = asset.stream;
  std::vector<std::uint8_t> out(asset.size);
  std::size_t fed = 0;
  std::size_t avail_in = 0;
  const std::uint8_t* next_in = nullptr;
  std::size_t produced = 0;
  while (true) {
    if (avail_in == 0 && fed < stream.size()) {
      next_in = stream.data() + fed;
      avail_in = std::min(kStep, stream.size() - fed);
      fed += avail_in;
    }
    std::size_t step = std::min(kStep, out.size() - produced);
    std::size_t avail_out = step;
    std::uint8_t* next_out = out.data() + produced;
    BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in,
                                                               &avail_out, &next_out, nullptr);
    produced += step - avail_out;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) break;
    if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    // More output than the stored length: not the file the build stored.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT && produced == out.size()) {
      return std::nullopt;
    }
    // Out of input before the stream ended: truncated.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && avail_in == 0 && fed == stream.size()) {
      return std::nullopt;
    }
  }
  // Bytes after the end of the stream, or fewer bytes than stored: not what the build stored.
  if (avail_in != 0 || fed != stream.size() || produced != out.size()) return std::nullopt;
  return out;
}

// The decoded path of a request address (query and fragment dropped). A path with a malformed
// escape is looked up as it stands; it names no stored file, so the index page answers.
std::string request_path(std::string_view address) {
  std::string text(address);
  char* raw_path = nullptr;
  GError* raw_error = nullptr;
  gboolean split = g_uri_split(
      text.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED),
      nullptr, nullptr, nullptr, nullptr, &raw_path, nullptr, nullptr, &raw_error);
  GCharPtr path(raw_path);
  GErrorPtr error(raw_error);
  if (!split || !path) return {};

  std::string_view encoded(path.get());
  if (!encoded.empty() && encoded.back() == '/') encoded.remove_suffix(1);
  std::string trimmed(encoded);
  GBytesPtr decoded(g_uri_unescape_bytes(trimmed.c_str(), -1, nullptr, nullptr));
  if (!decoded) return trimmed;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(decoded.get(), &size));
  return std::string(data ? data : "", size);
}

// "/" followed by the path's parts joined with "/"; empty and "." parts drop out.
std::string to_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      key.push_back('/');
      key.append(part);
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> get_asset(const PageAssetTable& table,
                                                   std::string_view key) {
  auto it = table.assets.find(std::string(key));
  if (it == table.assets.end()) return std::nullopt;
  return decompress(it->second);
}

std::vector<std::string> asset_keys(const PageAssetTable& table) {
  std::vector<std::string> keys;
  keys.reserve(table.assets.size());
  for (const auto& entry : table.assets) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<std::string> script_hashes_for_page(const PageAssetTable& table,
                                                std::string_view page) {
  std::vector<std::string> hashes = table.script_hashes;
  auto it = table.inline_script_hashes.find(std::string(page));
  if (it != table.inline_script_hashes.end()) {
    hashes.insert(hashes.end(), it->second.begin(), it->second.end());
  }
  return hashes;
}

PageResponse serve_page_request(const PageAssetTable& table, std::string_view address) {
  std::string path = request_path(address);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  PageResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(kLocalOrigin));
  const std::string tries[] = {path, path + ".html", path + "/index.html", "index.html"};
  for (const std::string& attempt : tries) {
    auto body = get_asset(table, to_key(attempt));
    if (!body) continue;
    response.status = 200;
    response.content_type = content_type_for(path, *body);
    response.body = std::move(*body);
    return response;
  }
  response.status = 500;
  response.content_type = "text/plain";
  std::string message = "no page asset for path: " + path;
  response.body.assign(message.begin(), message.end());
  return response;
}

}  // namespace lumivex
