/*
 * Tests lookup, decompression and request serving over a table of compressed page assets built
 * with TableBuilder. get_asset decodes a key's stored stream into a fresh buffer, or answers
 * nothing when the key is absent or the stream fails to decode to exactly its declared size.
 * asset_keys and script_hashes_for_page report the table's contents. serve_page_request maps an
 * address to the first key it matches, chooses a content type, and falls back to /index.html, or
 * to a 500 when that fallback also fails. Each test builds its own table, so no state passes
 * between tests.
 */
#include "core/page_assets.h"

#include <gtest/gtest.h>

#include <random>

#include "brotli_fixture.h"

namespace lumivex {
namespace {

// Most fallback cases below expect this page, so it must decode cleanly for them to pass.
const std::string kIndex = "<!DOCTYPE html>\n<html><body>editor</body></html>";
const std::string kScript = "export const answer = 42;\n";

// Covers names with a space and with non-ASCII letters for percent-decoding, files whose extension
// and bytes disagree for type choice, and one damaged stream.
TableBuilder page() {
  TableBuilder b;
  b.add("/index.html", kIndex)
      .add("/assets/app.js", kScript)
      .add("/assets/a b.js", "// spaced\n")
      .add("/assets/ルミ.js", "// named in kana\n")
      .add("/docs.html", "<html><p>docs</p></html>")
      .add("/guide/index.html", "<!doctype html><title>guide</title>")
      .add("/style.css", "body { margin: 0 }")
      .add("/data.json", "{\"a\":1}")
      .add("/blob.bin", std::string("\0\1\2", 3))
      .add("/icon.svg", "<!-- drawn --><svg xmlns=\"http://www.w3.org/2000/svg\"/>")
      .add("/notes", "just some text")
      .add("/weird.xyz", "just some text")
      .add("/picture.dat", "\x89PNG\r\n\x1a\n....")
      .add("/page.js", "<html><body>not a script</body></html>");
  // Flips a byte and drops the last one but declares the script's true size, so only decoding can
  // reject it.
  auto broken = TableBuilder::compress(kScript);
  broken[broken.size() / 2] ^= 0x5a;
  broken.resize(broken.size() - 1);
  b.add_stream("/broken.js", broken, kScript.size());
  return b;
}

TEST(AssetLookup, DecompressesTheStoredStreamAnew) {
  TableBuilder b = page();
  auto first = get_asset(b.table(), "/assets/app.js");
  auto second = get_asset(b.table(), "/assets/app.js");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(as_text(*first), kScript);
  // Different data pointers show that each call decodes into its own buffer and nothing is cached
  // between calls.
  EXPECT_NE(first->data(), second->data());
}

TEST(AssetLookup, MissingKeysAndBadStreamsAnswerNothing) {
  TableBuilder b = page();
  // Each variant keeps a plausible size except the last three, where the intact stream is declared
  // one byte short, one byte long or zero; all must be refused, so the stream end and the exact
  // length are both checked.
  std::vector<std::uint8_t> whole = TableBuilder::compress(kScript);
  std::vector<std::uint8_t> truncated(whole.begin(), whole.end() - 2);
  std::vector<std::uint8_t> trailing = whole;
  trailing.push_back(0);
  b.add_stream("/truncated.js", truncated, kScript.size())
      .add_stream("/trailing.js", trailing, kScript.size())
      .add_stream("/empty.js", {}, kScript.size())
      .add_stream("/garbage.js", {0xff, 0xff, 0xff, 0xff}, kScript.size())
      .add_stream("/longer.js", whole, kScript.size() - 1)
      .add_stream("/shorter.js", whole, kScript.size() + 1)
      .add_stream("/unsized.js", whole, 0);
  // A missing leading slash, different letter case and the empty key also miss, so keys match
  // exactly.
  for (const char* key :
       {"/broken.js", "/truncated.js", "/trailing.js", "/empty.js", "/garbage.js", "/longer.js",
        "/shorter.js", "/unsized.js", "/nope.js", "assets/app.js", "/ASSETS/app.js", ""}) {
    EXPECT_FALSE(get_asset(b.table(), key)) << key;
  }
}

TEST(AssetLookup, LargeFilesDecodeThroughManySteps) {
  std::mt19937 random(7);
  std::string text;
  // Poorly compressible text so that input and output each span many 4,096-byte steps.
  for (int i = 0; i < 300000; ++i) text.push_back(static_cast<char>('a' + random() % 26));
  TableBuilder b;
  b.add("/big.js", text);
  // 4096 times 10 is 40,960 bytes of stored stream, well past one decode step of input.
  ASSERT_GT(b.table().assets.at("/big.js").stream.size(), 4096u * 10);
  auto bytes = get_asset(b.table(), "/big.js");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(as_text(*bytes), text);
}

TEST(AssetLookup, DecodesIntoABufferOfTheFilesLengthThatNeverGrows) {
  std::mt19937 random(11);
  std::string text;
  for (int i = 0; i < 200000; ++i) text.push_back(static_cast<char>('a' + random() % 26));
  TableBuilder b;
  b.add("/big.js", text).add("/small.js", kScript).add("/empty.js", "");
  for (const char* key : {"/big.js", "/small.js", "/empty.js"}) {
    auto bytes = get_asset(b.table(), key);
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(bytes->size(), b.table().assets.at(key).size) << key;
    // Capacity equal to size means the buffer is sized once from the declared length, and this
    // includes the empty file, where both are zero.
    EXPECT_EQ(bytes->capacity(), bytes->size()) << key;
  }
}

TEST(AssetLookup, ListsKeysAndThePageScriptHashes) {
  TableBuilder b;
  b.add("/index.html", kIndex).add("/a.js", kScript);
  PageAssetTable table = b.table();
  // Page-wide hashes come first and a page's inline hashes follow them; a page with no entry gets
  // only the page-wide ones.
  table.script_hashes = {"'sha256-A'", "'sha256-B'"};
  table.inline_script_hashes["/index.html"] = {"'sha256-C'"};
  // Keys come back in sorted order, not in the order they were added.
  EXPECT_EQ(asset_keys(table), (std::vector<std::string>{"/a.js", "/index.html"}));
  EXPECT_EQ(script_hashes_for_page(table, "/index.html"),
            (std::vector<std::string>{"'sha256-A'", "'sha256-B'", "'sha256-C'"}));
  EXPECT_EQ(script_hashes_for_page(table, "/other.html"),
            (std::vector<std::string>{"'sha256-A'", "'sha256-B'"}));
}

struct ServeCase {
  std::string address;
  std::string served;  // key whose content is expected
  std::string content_type;
};

// The scheme, host, user part and port are dropped, along with the query and fragment. "/index"
// and "/docs" gain ".html", and "/guide" gains "/index.html". Doubled slashes, "." and a trailing
// slash are removed, and escapes are decoded. A dot-dot segment (raw or escaped), an escaped NUL,
// a bad escape or a bare folder falls back to the index.
TEST(PageRequests, ServeTheFirstMatchingTryWithItsContentType) {
  TableBuilder b = page();
  const ServeCase cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"lumivex://localhost", "/index.html", "text/html"},
      {"lumivex://localhost/", "/index.html", "text/html"},
      {"lumivex://localhost/index.html", "/index.html", "text/html"},
      {"/index", "/index.html", "text/html"},
      {"/docs", "/docs.html", "text/html"},
      {"/guide", "/guide/index.html", "text/html"},
      {"/guide/", "/guide/index.html", "text/html"},
      {"/assets/app.js", "/assets/app.js", "text/javascript"},
      {"/assets/app.js?v=3", "/assets/app.js", "text/javascript"},
      {"/assets/app.js#top", "/assets/app.js", "text/javascript"},
      {"lumivex://localhost/assets/app.js?x=1#y", "/assets/app.js", "text/javascript"},
      {"/assets//app.js", "/assets/app.js", "text/javascript"},
      {"/assets/./app.js", "/assets/app.js", "text/javascript"},
      {"/assets/app.js/", "/assets/app.js", "text/javascript"},
      {"/assets/a%20b.js", "/assets/a b.js", "text/javascript"},
      {"/assets/%E3%83%AB%E3%83%9F.js", "/assets/ルミ.js", "text/javascript"},
      {"/style.css", "/style.css", "text/css"},
      {"/data.json", "/data.json", "application/json"},
      {"/blob.bin", "/blob.bin", "application/octet-stream"},
      {"/icon.svg", "/icon.svg", "image/svg+xml"},
      {"/notes", "/notes", "text/html"},
      {"/weird.xyz", "/weird.xyz", "text/html"},
      {"/picture.dat", "/picture.dat", "image/png"},
      {"/page.js", "/page.js", "text/html"},
      {"/missing.js", "/index.html", "text/html"},
      {"/assets/", "/index.html", "text/html"},
      {"/broken.js", "/index.html", "text/html"},
      {"/../assets/app.js", "/index.html", "text/html"},
      {"/%2e%2e/%2e%2e/etc/passwd", "/index.html", "text/html"},
      {"/..%2f..%2fetc%2fpasswd", "/index.html", "text/html"},
      {"/%00", "/index.html", "text/html"},
      {"/%zz%4", "/index.html", "text/html"},
      {"/?only=query", "/index.html", "text/html"},
      {"lumivex://localhost/assets/a%20b.js", "/assets/a b.js", "text/javascript"},
      {"lumivex://user@localhost:8080/assets/app.js", "/assets/app.js", "text/javascript"},
      {"/assets/a%20b.js%zz", "/index.html", "text/html"},
  };
  for (const ServeCase& c : cases) {
    PageResponse response = serve_page_request(b.table(), c.address);
    EXPECT_EQ(response.status, 200) << c.address;
    // The expected body is itself read through get_asset, so every served key in the table must
    // decode.
    EXPECT_EQ(as_text(response.body), as_text(*get_asset(b.table(), c.served))) << c.address;
    EXPECT_EQ(response.content_type, c.content_type) << c.address;
    // Each successful response carries exactly this one header.
    EXPECT_EQ(response.headers, (std::vector<std::pair<std::string, std::string>>{
                                    {"Access-Control-Allow-Origin", "lumivex://localhost"}}))
        << c.address;
  }
}

TEST(PageRequests, WithoutAnIndexPageAnUnknownPathIsAServerError) {
  TableBuilder b;
  b.add("/assets/app.js", kScript);
  auto broken = TableBuilder::compress(kIndex);
  // Three bytes cannot decode, so the index fallback fails as well.
  broken.resize(3);
  b.add_stream("/index.html", broken, kIndex.size());
  PageResponse response = serve_page_request(b.table(), "/some/where%20else?x");
  EXPECT_EQ(response.status, 500);
  // The error body echoes the decoded path without its query.
  EXPECT_NE(as_text(response.body).find("some/where else"), std::string::npos)
      << as_text(response.body);
  EXPECT_EQ(response.headers.size(), 1u);
  // A broken index only affects fallbacks; exact keys are still served.
  EXPECT_EQ(serve_page_request(b.table(), "/assets/app.js").status, 200);
}

}  // namespace
}  // namespace lumivex
