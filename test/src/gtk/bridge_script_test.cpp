#include "gtk/bridge_script.h"

#include <gtest/gtest.h>

#include "gtk/page_origin.h"

namespace lumivex::gtk {
namespace {

TEST(BridgeMessage, PostedCommandsAreParsedWithTheirArgumentObject) {
  Result<CommandMessage> message = parse_command_message(
      R"({"cmd":"write_binary_file_chunk","args":{"path":"/t/a","data":[0,255],"append":true},"options":{}})");
  ASSERT_TRUE(message.ok());
  EXPECT_EQ(message.value().command, "write_binary_file_chunk");
  EXPECT_EQ(message.value().args["data"], nlohmann::json::array({0, 255}));
  EXPECT_EQ(message.value().args["append"], true);

  Result<CommandMessage> bare = parse_command_message(R"({"cmd":"read_text_file"})");
  ASSERT_TRUE(bare.ok());
  EXPECT_TRUE(bare.value().args.is_object());
}

TEST(BridgeMessage, MalformedMessagesAreRejected) {
  for (const char* text : {"", "null", "[]", "{\"cmd\":3}", "{\"args\":{}}", "{\"cmd\":\"x\""}) {
    Result<CommandMessage> message = parse_command_message(text);
    ASSERT_FALSE(message.ok()) << text;
    EXPECT_EQ(message.error(), "invalid command message");
  }
}

TEST(BridgeMessage, AnswersTravelAsEnvelopesThatKeepTheBareErrorText) {
  EXPECT_EQ(ok_envelope("null"), R"({"ok":null})");
  EXPECT_EQ(ok_envelope(R"("text")"), R"({"ok":"text"})");
  EXPECT_EQ(nlohmann::json::parse(error_envelope("write failed: \"x\" (os error 13)")),
            nlohmann::json({{"error", "write failed: \"x\" (os error 13)"}}));
  // A system message that is not UTF-8 still gives valid JSON.
  EXPECT_TRUE(nlohmann::json::accept(error_envelope("read failed: \xff")));
}

TEST(BridgeScript, TheWindowLabelIsWrittenAsAJsonString) {
  const std::string script = bridge_script("ma\"in</script>");
  EXPECT_NE(script.find(R"(const label = "ma\"in</script>";)"), std::string::npos);
}

TEST(PageOrigin, OnlyTheApplicationLocalOriginCountsAsLocal) {
  struct Case {
    const char* address;
    bool local;
  };
  const Case cases[] = {
      {"lumivex://localhost/index.html", true},
      {"lumivex://localhost/assets/x.js?v=1#a", true},
      {"LUMIVEX://LOCALHOST/", true},
      {"lumivex://localhost.evil/index.html", false},
      {"lumivex://other/index.html", false},
      {"lumivex://localhost:8080/", false},
      {"http://localhost/index.html", false},
      {"file:///etc/passwd", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_local_address(c.address), c.local) << c.address;
}

}  // namespace
}  // namespace lumivex::gtk
