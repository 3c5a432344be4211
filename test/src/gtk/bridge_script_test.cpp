/*
 * Tests how the GTK side reads what the page sends and writes what it answers. A command message
 * is JSON text with a "cmd" string, an "args" object and any "options"; byte arrays travel beside
 * that text and are put back wherever the text holds a {"__lumivexBytes":n} mark. A posted body
 * frames the text and the arrays behind a little-endian header. Nesting depth, marks and framing
 * are each checked, and every failure gives the same text, "invalid command message". The bridge
 * script's constants, the per-run token, the answer envelopes and the local-origin test are
 * covered as well.
 */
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

  // A message with no "args" still yields an object, so commands can index it without a null
  // check.
  Result<CommandMessage> bare = parse_command_message(R"({"cmd":"read_text_file"})");
  ASSERT_TRUE(bare.ok());
  EXPECT_TRUE(bare.value().args.is_object());
}

// As deep as the page could make one: the message is refused and nothing recurses with its depth.
TEST(BridgeMessage, MessagesNestedDeeperThanAnyCommandNeedsAreRefused) {
  // Each depth is tried as an array and as an object chain, and placed in a command's content, in
  // args, in options and as the whole text. Every one must be refused, so the limit holds wherever
  // the nesting sits.
  for (const std::size_t depth : {std::size_t{70000}, std::size_t{1000000}}) {
    for (const auto& [open, close] : {std::pair{"[", "]"}, std::pair{"{\"a\":", "}"}}) {
      std::string nested;
      for (std::size_t i = 0; i < depth; ++i) nested += open;
      nested += "1";
      for (std::size_t i = 0; i < depth; ++i) nested += close;
      for (const std::string& text :
           {R"({"cmd":"save_text_file","args":{"path":"/t/a","content":)" + nested + "}}",
            R"({"cmd":"x","args":)" + nested + "}", R"({"cmd":"x","options":)" + nested + "}",
            nested}) {
        Result<CommandMessage> message = parse_command_message(text);
        ASSERT_FALSE(message.ok()) << depth;
        EXPECT_EQ(message.error(), "invalid command message");
      }
    }
  }
}

TEST(BridgeMessage, NestingUpToTheLimitIsKept) {
  std::string args = "1";
  // The message itself and its arguments object take two of the levels.
  for (int i = 0; i < kMaxMessageDepth - 2; ++i) args = "[" + args + "]";
  // The outer message object and the args object take two levels, and the brackets take
  // kMaxMessageDepth - 2 more, so this sits exactly at the limit.
  Result<CommandMessage> kept = parse_command_message(R"({"cmd":"x","args":{"a":)" + args + "}}");
  ASSERT_TRUE(kept.ok());
  // One more bracket makes kMaxMessageDepth + 1 levels, one past the limit.
  Result<CommandMessage> refused =
      parse_command_message(R"({"cmd":"x","args":{"a":[)" + args + "]}}");
  EXPECT_FALSE(refused.ok());
}

TEST(BridgeMessage, MarkedByteArraysBecomeBinaryValuesWithTheirBytes) {
  // The second argument lists the byte arrays in order. Mark 1 takes {0, 255} and mark 0 takes {1,
  // 2, 3}, even when the mark sits inside an array.
  Result<CommandMessage> message = parse_command_message(
      R"({"cmd":"write_binary_file_chunk","args":{"path":"/t/a","data":{"__lumivexBytes":1},
          "more":[{"__lumivexBytes":0}],"append":true}})",
      {{1, 2, 3}, {0, 255}});
  ASSERT_TRUE(message.ok());
  ASSERT_TRUE(message.value().args["data"].is_binary());
  EXPECT_EQ(
      static_cast<const std::vector<std::uint8_t>&>(message.value().args["data"].get_binary()),
      (std::vector<std::uint8_t>{0, 255}));
  EXPECT_EQ(
      static_cast<const std::vector<std::uint8_t>&>(message.value().args["more"][0].get_binary()),
      (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(message.value().args["path"], "/t/a");
}

TEST(BridgeMessage, MarksWithoutTheirBytesAreRefused) {
  // With only the one array {7}, each case is refused: an index past the end, a negative index, an
  // index given as a string, and the same index marked twice.
  for (const char* args : {R"({"data":{"__lumivexBytes":1}})", R"({"data":{"__lumivexBytes":-1}})",
                           R"({"data":{"__lumivexBytes":"0"}})",
                           R"({"a":{"__lumivexBytes":0},"b":{"__lumivexBytes":0}})"}) {
    Result<CommandMessage> message =
        parse_command_message(std::string(R"({"cmd":"x","args":)") + args + "}", {{7}});
    ASSERT_FALSE(message.ok()) << args;
    EXPECT_EQ(message.error(), "invalid command message");
  }
}

// The body the page POSTs: text length, array count, array lengths (little-endian), text, arrays.
std::vector<std::uint8_t> framed(std::string_view text,
                                 const std::vector<std::vector<std::uint8_t>>& arrays) {
  // For a 10-byte text and one 3-byte array, the header is 10, 1, 3 (put writes 10 as 0a 00 00
  // 00). That makes 12 header bytes, then the text, then the array: 25 bytes in all.
  std::vector<std::uint8_t> body;
  auto put = [&body](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  put(static_cast<std::uint32_t>(text.size()));
  put(static_cast<std::uint32_t>(arrays.size()));
  for (const auto& array : arrays) put(static_cast<std::uint32_t>(array.size()));
  body.insert(body.end(), text.begin(), text.end());
  for (const auto& array : arrays) body.insert(body.end(), array.begin(), array.end());
  return body;
}

TEST(PostedBody, TheTextAndItsByteArraysAreTakenApart) {
  const std::string text =
      R"({"cmd":"write_binary_file_chunk","args":{"path":"/t/ä","data":{"__lumivexBytes":1},)"
      R"("more":{"__lumivexBytes":0}}})";
  // Mark 1 takes the three bytes, and mark 0 takes the empty array as an empty binary value. The
  // non-ASCII UTF-8 path comes through unchanged.
  Result<CommandMessage> message = parse_posted_body(framed(text, {{}, {0, 255, 7}}));
  ASSERT_TRUE(message.ok()) << message.error();
  EXPECT_EQ(message.value().command, "write_binary_file_chunk");
  EXPECT_EQ(message.value().args["path"], "/t/ä");
  EXPECT_EQ(
      static_cast<const std::vector<std::uint8_t>&>(message.value().args["data"].get_binary()),
      (std::vector<std::uint8_t>{0, 255, 7}));
  EXPECT_TRUE(message.value().args["more"].get_binary().empty());
}

TEST(PostedBody, FramingThatDoesNotAddUpIsRefused) {
  const std::string text = R"({"cmd":"x","args":{"data":{"__lumivexBytes":0}}})";
  const std::vector<std::uint8_t> good = framed(text, {{1, 2, 3}});
  std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {1, 0, 0},
      std::vector<std::uint8_t>(good.begin(), good.end() - 1),  // a byte short
      good,                                                     // a byte over, below
      framed(text, std::vector<std::vector<std::uint8_t>>(17, {1})),
      framed("{\"cmd\":\"\xff\"}", {}),  // the text is not UTF-8
      framed(text, {}),                  // a mark without its bytes
  };
  // This copy of the good body gets one trailing byte, so its lengths no longer account for the
  // whole body.
  bad[3].push_back(0);
  // Lengths whose sum wraps 32 bits.
  std::vector<std::uint8_t> wrap = framed(text, {{1, 2, 3}, {}});
  // Bytes 12 to 15 are the second array's length. As 0xffffffff it adds to the first array's 3 and
  // wraps to 2 in 32 bits, and that must not pass for a body that adds up.
  for (std::size_t at : {12u, 13u, 14u, 15u}) wrap[at] = 0xff;
  bad.push_back(wrap);
  // A text read in pieces: one that parses up to where its nesting goes wrong, a piece later.
  bad.push_back(framed(R"({"cmd":"x"})" + std::string(100000, ' ') + "}", {}));
  bad.push_back(framed(R"({"cmd":"x"})" + std::string(100000, ' ') + "[", {}));
  std::vector<std::uint8_t> count = good;
  // Bytes 4 to 7 hold the array count. As 0xffffffff, it asks for more length words than the body
  // holds.
  count[4] = count[5] = count[6] = count[7] = 0xff;  // more arrays than the body has room for
  bad.push_back(count);
  // Only the generic text is reported, so the index streamed with each check is what tells which
  // body failed.
  for (std::size_t i = 0; i < bad.size(); ++i) {
    Result<CommandMessage> message = parse_posted_body(bad[i]);
    ASSERT_FALSE(message.ok()) << i;
    EXPECT_EQ(message.error(), "invalid command message") << i;
  }
}

TEST(BridgeScript, CommandsWithBytesArePostedToTheInvokeAddressWithTheRunsToken) {
  // The token given to bridge_script appears verbatim as invokeToken, beside the fixed invoke
  // address and header name.
  const std::string script = bridge_script("main", "0123abcd");
  EXPECT_NE(script.find(R"(const invokeAddress = "lumivex://localhost/__lumivex/invoke";)"),
            std::string::npos);
  EXPECT_NE(script.find(R"(const invokeHeader = "X-Lumivex-Invoke";)"), std::string::npos);
  EXPECT_NE(script.find(R"(const invokeToken = "0123abcd";)"), std::string::npos);
}

TEST(BridgeScript, LargeCommandTextsArePostedToTheInvokeAddressToo) {
  const std::string script = bridge_script("main", "t");
  // The script posts a message when it carries bytes, or when its text is longer than
  // kLargeMessageLength.
  EXPECT_NE(script.find("const largeMessage = " + std::to_string(kLargeMessageLength) + ";"),
            std::string::npos);
  EXPECT_NE(script.find("bytes.length > 0 || message.length > largeMessage"), std::string::npos);
}

TEST(BridgeScript, EachRunHasItsOwnRandomToken) {
  // A token is 32 lowercase hex characters, and two calls give different ones.
  const std::string first = new_invoke_token();
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first, new_invoke_token());
}

TEST(BridgeMessage, MalformedMessagesAreRejected) {
  // Empty text, null, an array, a non-string cmd, a missing cmd and a truncated object are all
  // refused with the same text.
  for (const char* text : {"", "null", "[]", "{\"cmd\":3}", "{\"args\":{}}", "{\"cmd\":\"x\""}) {
    Result<CommandMessage> message = parse_command_message(text);
    ASSERT_FALSE(message.ok()) << text;
    EXPECT_EQ(message.error(), "invalid command message");
  }
}

TEST(BridgeMessage, AnswersTravelAsEnvelopesThatKeepTheBareErrorText) {
  // ok_envelope places its argument as already-formed JSON under "ok". error_envelope encodes the
  // text as a JSON string, escaping its quotes.
  EXPECT_EQ(ok_envelope("null"), R"({"ok":null})");
  EXPECT_EQ(ok_envelope(R"("text")"), R"({"ok":"text"})");
  EXPECT_EQ(nlohmann::json::parse(error_envelope("write failed: \"x\" (os error 13)")),
            nlohmann::json({{"error", "write failed: \"x\" (os error 13)"}}));
  // A system message that is not UTF-8 still gives valid JSON.
  EXPECT_TRUE(nlohmann::json::accept(error_envelope("read failed: \xff")));
}

TEST(BridgeScript, TheWindowLabelIsWrittenAsAJsonString) {
  // The label is JSON-encoded, so the quote is escaped, while "</script>" is left as written.
  const std::string script = bridge_script("ma\"in</script>", "t");
  EXPECT_NE(script.find(R"(const label = "ma\"in</script>";)"), std::string::npos);
}

TEST(PageOrigin, OnlyTheApplicationLocalOriginCountsAsLocal) {
  struct Case {
    const char* address;
    bool local;
  };
  // Scheme and host are matched without regard to case, and path, query and fragment are ignored.
  // The host must be exactly localhost with no port; any other scheme, host or an empty address is
  // not local.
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
