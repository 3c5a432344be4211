/*
 * Checks the conversion between file paths and the text the page holds for them: every path must
 * come back from its text byte for byte, some paths stay as they are and others turn into file
 * addresses, and texts that name no local file are refused with a reason.
 */
#include "core/file_names.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

TEST(FileNames, EveryPathComesBackFromItsPageTextAsTheSameBytes) {
  // The list covers Unicode names, paths with bytes the page text cannot keep as they are,
  // characters that carry meaning in addresses, and a path whose first folder looks like an
  // address scheme.
  const std::string paths[] = {
      "/home/u/figure.png",         "/home/u/新規アルカニクス.json",
      "/home/u/caf\xe9/figure.png", "/mnt/old/\x82\xa0\x82\xa2/\xff\xfe.glb",
      "/home/u/a b%20c#?.png",      "/file:/x.png",
  };
  for (const std::string& path : paths) {
    const std::string text = page_text_of_path(path);
    Result<std::string> back = path_of_page_text(text);
    ASSERT_TRUE(back.ok()) << text << ": " << back.error();
    EXPECT_EQ(back.value(), path) << text;
  }
}

TEST(FileNames, UnicodePathsStayAsTheyAreAndOthersBecomeAddresses) {
  EXPECT_EQ(page_text_of_path("/home/u/リング.png"), "/home/u/リング.png");
  EXPECT_EQ(page_text_of_path("/home/u/caf\xe9/x.png"), "file:///home/u/caf%E9/x.png");
}

TEST(FileNames, TextsThatNameNoFileAreRefusedWithTheReason) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string("/a.png\0.json", 12), "the path holds a NUL character"},
      {"file:///a%00.png", "the path is not a file address: "},
      {"file:///a%2Fb.png", "the path is not a file address: "},
      {"file://server/share/a.png", "the path names a file on another host"},
  };
  for (const auto& [text, reason] : cases) {
    Result<std::string> path = path_of_page_text(text);
    ASSERT_FALSE(path.ok()) << text;
    // rfind with position 0 is a prefix test: the reason may be followed by details such as the
    // offending text.
    EXPECT_EQ(path.error().rfind(reason, 0), 0u) << path.error();
  }
}

}  // namespace
}  // namespace lumivex
