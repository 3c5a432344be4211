// Compresses every file of the built page folder into the page asset table of the program.
//
// usage: lumivex-embed-page-assets <page folder> <output .cpp>

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/cpp_literal.h"
#include "tools/write_if_changed.h"

namespace {

namespace fs = std::filesystem;
using lumivex::tools::cpp_bytes;
using lumivex::tools::cpp_string;
using lumivex::tools::write_if_changed;

constexpr int kWindowBits = 22;

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& input) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(input.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, kWindowBits, BROTLI_MODE_GENERIC, input.size(),
                             input.data(), &size, out.data())) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

// 'sha256-<Base64 digest>', quotes included, as a script-source hash is written.
std::string script_hash(const std::vector<std::uint8_t>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr)) {
    throw std::runtime_error("sha256 failed");
  }
  // EVP_EncodeBlock writes 4 characters per 3 bytes and a closing NUL.
  unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int count = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  std::string hash = "'sha256-";
  hash.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(count));
  hash += '\'';
  return hash;
}

bool is_script(const fs::path& path) {
  auto ext = path.extension().string();
  return ext == ".js" || ext == ".mjs";
}

// The key of the module script that index.html loads: the main bundle.
std::string entry_script(const fs::path& root) {
  const fs::path index = root / "index.html";
  if (!fs::exists(index)) return {};
  const std::vector<std::uint8_t> bytes = read_file(index);
  const std::string html(bytes.begin(), bytes.end());
  static const std::regex kModule(R"re(<script\b[^>]*\btype="module"[^>]*\bsrc="([^"]+)")re");
  std::smatch match;
  if (!std::regex_search(html, match, kModule)) return {};
  std::string key = match[1].str();
  if (key.empty() || key.front() != '/') key.insert(key.begin(), '/');
  return key;
}

// Scripts are hashed in the order the page's files are stored: call bridge, main bundle, dialog
// bindings, window interface, then any other script by path. The page modules are chunks
// named "core-", "dialog-" and "window-" followed by their content hash.
int script_rank(const std::string& key, const std::string& entry) {
  const std::string name = key.substr(key.rfind('/') + 1);
  const std::string stem = name.substr(0, name.find('-'));
  if (stem == "core") return 0;
  if (key == entry) return 1;
  if (stem == "dialog") return 2;
  if (stem == "window") return 3;
  return 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " <page folder> <output .cpp>\n";
    return 2;
  }
  try {
    const fs::path root = argv[1];
    if (!fs::is_directory(root)) {
      throw std::runtime_error(root.string() + " is not a folder: build the page first");
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) throw std::runtime_error(root.string() + " holds no files");

    std::ostringstream data;
    std::ostringstream table;
    const std::string entry = entry_script(root);
    struct ScriptHash {
      int rank;
      std::string key;
      std::string hash;
    };
    std::vector<ScriptHash> hashes;
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::vector<std::uint8_t> bytes = read_file(files[i]);
      std::vector<std::uint8_t> stream = compress(bytes);
      // Appended rather than "/" + path: GCC 12 at -O3 warns falsely (-Wrestrict) on the latter.
      std::string key = "/";
      key += fs::relative(files[i], root).generic_string();
      data << "// " << key << ": " << bytes.size() << " bytes, stored " << stream.size() << "\n"
           << "constexpr std::uint8_t kAsset" << i << "[] = {\n"
           << cpp_bytes(stream) << "};\n";
      // The decoded length lets the lookup decode into a buffer of the final size at once.
      table << "  table.assets.emplace(" << cpp_string(key)
            << ", lumivex::PageAsset{std::span<const std::uint8_t>(kAsset" << i << "), "
            << bytes.size() << "u});\n";
      if (is_script(files[i])) hashes.push_back({script_rank(key, entry), key, script_hash(bytes)});
    }
    std::stable_sort(hashes.begin(), hashes.end(),
                     [](const ScriptHash& a, const ScriptHash& b) { return a.rank < b.rank; });
    for (const auto& script : hashes)
      table << "  table.script_hashes.push_back(" << cpp_string(script.hash) << ");\n";

    std::ostringstream out;
    out << "// Generated from the built page by lumivex-embed-page-assets. Do not edit.\n"
        << "#include <cstdint>\n#include <span>\n\n#include \"core/embedded_page_assets.h\"\n\n"
        << "namespace {\n"
        << data.str() << "}  // namespace\n\n"
        << "lumivex::PageAssetTable lumivex::embedded_page_assets() {\n"
        << "  lumivex::PageAssetTable table;\n"
        << table.str() << "  return table;\n}\n";
    write_if_changed(argv[2], out.str());
  } catch (const std::exception& e) {
    std::cerr << "page assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
