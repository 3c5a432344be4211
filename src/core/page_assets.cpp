#include "core/page_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "core/app_config.h"
#include "core/content_type.h"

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

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Malformed escapes are kept as they are.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// The path part of a request address: after "scheme://host" when there is one.
std::string_view request_path(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  std::size_t sep = address.find("://");
  if (sep != std::string_view::npos && address.substr(0, sep).find('/') == std::string_view::npos) {
    std::size_t path_start = address.find('/', sep + 3);
    return path_start == std::string_view::npos ? std::string_view() : address.substr(path_start);
  }
  return address;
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
  std::string_view raw = request_path(address);
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = percent_decode(raw);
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
