/*
 * Checks the page asset table built into the program against the page folder on disk. Every
 * regular file must be stored under its "/"-rooted key, decompress to the file's bytes and record
 * the file's size. Each script must carry one hash of its decompressed bytes in the quoted
 * 'sha256-…' form, in a fixed order for the four loader scripts. Requests through
 * serve_page_request must answer the page as HTML and its scripts as JavaScript, and a stored
 * stream must be smaller than its decoded bytes.
 */
#include "core/embedded_page_assets.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>

#include "brotli_fixture.h"
#include "temp_dir.h"

namespace lumivex {
namespace {

// The output buffer holds four characters for every three digest bytes, rounded up, plus the
// terminator EVP_EncodeBlock writes; a 32-byte SHA-256 digest encodes to 44 characters.
std::string sha256_base64(const std::vector<std::uint8_t>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(n));
}

// Requires at least one character before ".js", so a key that is exactly ".js" is not a script.
bool is_script(const std::string& key) {
  return key.size() > 3 && key.compare(key.size() - 3, 3, ".js") == 0;
}

TEST(EmbeddedPage, HoldsEveryFileOfThePageFolderAsBuilt) {
  PageAssetTable table = embedded_page_assets();
  std::vector<std::string> on_disk;
  const std::filesystem::path root = LUMIVEX_PAGE_DIR;
  // Each key is "/" plus the path relative to the folder with forward slashes, so root/assets/a.js
  // gives "/assets/a.js"; the list is sorted before comparing, so asset_keys must return keys in
  // sorted order.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      on_disk.push_back("/" + std::filesystem::relative(entry.path(), root).generic_string());
    }
  }
  std::sort(on_disk.begin(), on_disk.end());
  ASSERT_EQ(asset_keys(table), on_disk);
  for (const std::string& key : on_disk) {
    auto bytes = get_asset(table, key);
    ASSERT_TRUE(bytes) << key;
    // substr(1) drops the leading slash, because appending an absolute path with std::filesystem's
    // operator/ would replace root instead of extending it.
    EXPECT_EQ(as_text(*bytes), slurp((root / key.substr(1)).string())) << key;
    EXPECT_EQ(table.assets.at(key).size, std::filesystem::file_size(root / key.substr(1))) << key;
  }
}

// The key of the one stored script whose file name starts with `stem` and a dash.
std::string script_named(const PageAssetTable& table, const std::string& stem) {
  // Stays empty when no script matches; a second match is reported but the later key is kept.
  std::string found;
  for (const std::string& key : asset_keys(table)) {
    if (is_script(key) && key.rfind("/assets/" + stem + "-", 0) == 0) {
      EXPECT_TRUE(found.empty()) << "two scripts named " << stem << ": " << found << ", " << key;
      found = key;
    }
  }
  return found;
}

TEST(EmbeddedPage, HashesTheCallBridgeMainBundleDialogBindingsAndWindowInterfaceInThatOrder) {
  PageAssetTable table = embedded_page_assets();
  const std::string index = as_text(*get_asset(table, "/index.html"));
  // If the module script tag is missing, the inner find gives npos and the outer find from npos
  // also gives npos, which the assertion catches.
  const std::size_t src = index.find("src=\"", index.find("<script type=\"module\""));
  ASSERT_NE(src, std::string::npos);
  // The offset 5 skips the characters src=" and the length runs up to the next double quote.
  const std::string main_bundle = index.substr(src + 5, index.find('"', src + 5) - src - 5);
  const std::vector<std::string> order = {script_named(table, "core"), main_bundle,
                                          script_named(table, "dialog"),
                                          script_named(table, "window")};
  std::vector<std::string> expected;
  for (const std::string& key : order) {
    ASSERT_TRUE(get_asset(table, key)) << key;
    expected.push_back("'sha256-" + sha256_base64(*get_asset(table, key)) + "'");
  }
  EXPECT_EQ(table.script_hashes, expected);
}

TEST(EmbeddedPage, CarriesOneHashPerScriptOfItsDecompressedBytes) {
  PageAssetTable table = embedded_page_assets();
  std::vector<std::string> expected;
  for (const std::string& key : asset_keys(table)) {
    if (is_script(key))
      expected.push_back("'sha256-" + sha256_base64(*get_asset(table, key)) + "'");
  }
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> hashes = table.script_hashes;
  std::sort(hashes.begin(), hashes.end());
  EXPECT_EQ(hashes, expected);
  // 53 characters: 8 for "'sha256-", 44 for the base64 digest and 1 for the closing quote.
  for (const std::string& hash : table.script_hashes) EXPECT_EQ(hash.size(), 53u) << hash;
  EXPECT_TRUE(table.inline_script_hashes.empty());
}

TEST(EmbeddedPage, ServesThePageAsHtmlAndItsScriptsAsJavaScript) {
  PageAssetTable table = embedded_page_assets();
  PageResponse index = serve_page_request(table, "lumivex://localhost/");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.content_type, "text/html");
  EXPECT_EQ(index.body, *get_asset(table, "/index.html"));
  for (const std::string& key : asset_keys(table)) {
    if (!is_script(key)) continue;
    // The "?v=1" query must not change which asset is found.
    PageResponse script = serve_page_request(table, "lumivex://localhost" + key + "?v=1");
    EXPECT_EQ(script.status, 200) << key;
    EXPECT_EQ(script.content_type, "text/javascript") << key;
  }
}

TEST(EmbeddedPage, StreamsAreCompressed) {
  PageAssetTable table = embedded_page_assets();
  const auto& stream = table.assets.at("/index.html").stream;
  // Compares the stored stream with the decompressed page.
  EXPECT_LT(stream.size(), get_asset(table, "/index.html")->size());
}

}  // namespace
}  // namespace lumivex
