// What the page's messages cost the shell in memory: about their size, and little for one that
// is refused for its nesting.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "../core/child_answer.h"
#include "app/process_status.h"
#include "gtk/bridge_script.h"

namespace lumivex::gtk {
namespace {

constexpr std::size_t kBody = std::size_t{128} << 20;
constexpr long kMiB = 1024;  // in KiB

struct Cost {
  bool answered_ok = false;
  std::string error;
  long peak_raise_kib = 0;
};

// Runs `prepare` and then the step it answers in a child process, and measures how far the step
// alone raised the peak of resident memory. The child may not take more than 1.5 GiB of address
// space beyond what it held, so a step that costs many times the body fails there.
std::optional<Cost> cost_of(
    const std::function<std::function<Result<CommandMessage>()>()>& prepare) {
  const std::optional<std::string> line = answer_of_child([&] {
    Cost cost;
    try {
      std::function<Result<CommandMessage>()> step = prepare();
      struct rlimit memory {};
      ::getrlimit(RLIMIT_AS, &memory);
      memory.rlim_cur = static_cast<rlim_t>(status_kib("VmSize")) * 1024 + (std::size_t{3} << 29);
      ::setrlimit(RLIMIT_AS, &memory);
      std::ofstream("/proc/self/clear_refs") << "5";  // the peak counts from here
      const long before = status_kib("VmRSS");
      Result<CommandMessage> message = step();
      cost.peak_raise_kib = status_kib("VmHWM") - before;
      cost.answered_ok = message.ok();
      if (!message.ok()) cost.error = message.error();
    } catch (const std::exception& e) {
      cost.error = e.what();
      cost.peak_raise_kib = -1;
    }
    return std::to_string(cost.answered_ok) + " " + std::to_string(cost.peak_raise_kib) + " " +
           cost.error;
  });
  if (!line) return std::nullopt;
  Cost cost;
  const std::size_t first = line->find(' ');
  const std::size_t second = line->find(' ', first + 1);
  cost.answered_ok = line->substr(0, first) == "1";
  cost.peak_raise_kib = std::stol(line->substr(first + 1, second - first - 1));
  cost.error = line->substr(second + 1);
  return cost;
}

void put_u32(std::string& body, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) body.push_back(static_cast<char>(value >> (8 * i)));
}

// A body made as it is read, as the shell reads WebKit's stream: its head and text, then
// `filler` bytes standing for the arrays. Counts what it was asked for.
struct MadeBody {
  std::string start;
  std::size_t filler = 0;
  std::size_t given = 0;

  BodyReader reader() {
    return [this](std::uint8_t* into, std::size_t size) -> std::optional<std::size_t> {
      const std::size_t total = start.size() + filler;
      const std::size_t n = std::min({size, total - given, std::size_t{1} << 20});
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = given + i;
        into[i] = at < start.size() ? static_cast<std::uint8_t>(start[at])
                                    : static_cast<std::uint8_t>(at);
      }
      given += n;
      return n;
    };
  }
};

MadeBody framed(const std::string& text, std::vector<std::uint32_t> arrays) {
  MadeBody body;
  put_u32(body.start, static_cast<std::uint32_t>(text.size()));
  put_u32(body.start, static_cast<std::uint32_t>(arrays.size()));
  for (std::uint32_t size : arrays) {
    put_u32(body.start, size);
    body.filler += size;
  }
  body.start += text;
  return body;
}

TEST(MessageMemory, ATextNestedPastTheLimitIsRefusedForLittleMemory) {
  std::optional<Cost> cost = cost_of([] {
    auto text = std::make_shared<std::string>(kBody, '[');
    return [text] { return parse_command_message(*text); };
  });
  ASSERT_TRUE(cost);
  EXPECT_FALSE(cost->answered_ok);
  EXPECT_EQ(cost->error, "invalid command message");
  EXPECT_GE(cost->peak_raise_kib, 0);
  EXPECT_LT(cost->peak_raise_kib, 4 * kMiB)
      << "the peak rose by " << cost->peak_raise_kib << " KiB";
}

TEST(MessageMemory, APostedBodyCostsAboutItsSize) {
  std::optional<Cost> cost = cost_of([] {
    auto body = std::make_shared<MadeBody>(
        framed(R"({"cmd":"save_binary_file","args":{"path":"/t/a","data":{"__lumivexBytes":0}}})",
               {static_cast<std::uint32_t>(kBody)}));
    return [body] { return read_framed_body(body->reader(), std::size_t{1} << 30); };
  });
  ASSERT_TRUE(cost);
  EXPECT_TRUE(cost->answered_ok) << cost->error;
  EXPECT_GT(cost->peak_raise_kib, 120 * kMiB);
  EXPECT_LT(cost->peak_raise_kib, 136 * kMiB)
      << "the peak rose by " << cost->peak_raise_kib << " KiB";
}

// A command whose text is large, with the text as a script message or a body would hold it.
std::string large_text_command() {
  std::string text = R"({"cmd":"save_text_file","args":{"path":"/t/a","content":")";
  text.append(kBody, 'x');
  text += R"("},"options":{}})";
  return text;
}

TEST(MessageMemory, ALargeTextCostsAboutItsSizeAsAMessageOrABody) {
  struct Case {
    std::string name;
    std::function<std::function<Result<CommandMessage>()>()> prepare;
  } cases[] = {
      {"script message",
       [] {
         auto text = std::make_shared<std::string>(large_text_command());
         return [text] { return parse_command_message(*text); };
       }},
      {"posted body",
       [] {
         auto body = std::make_shared<MadeBody>(framed(large_text_command(), {}));
         return [body] { return read_framed_body(body->reader(), std::size_t{1} << 30); };
       }},
  };
  for (const Case& c : cases) {
    std::optional<Cost> cost = cost_of(c.prepare);
    ASSERT_TRUE(cost) << c.name;
    EXPECT_TRUE(cost->answered_ok) << c.name << ": " << cost->error;
    // The parsed string and the parser's two buffers of its token, one of them doubling: a body's
    // text is parsed as it is read, never held beside them (that was four times the text).
    EXPECT_GT(cost->peak_raise_kib, 120 * kMiB) << c.name;
    EXPECT_LT(cost->peak_raise_kib, 416 * kMiB)
        << c.name << ": the peak rose by " << cost->peak_raise_kib << " KiB";
  }
}

TEST(MessageMemory, APostedBodyIsRefusedBeforeItIsReadWhole) {
  struct Case {
    std::string name;
    MadeBody body;
  } cases[] = {
      {"nested past the limit", framed(std::string(kBody, '['), {})},
      {"nested past the limit before its arrays", framed(std::string(kBody, '{'), {1u << 20})},
      // Declares a gibibyte and holds a few bytes.
      {"shorter than declared",
       [] {
         MadeBody body = framed(R"({"cmd":"x","args":{"data":{"__lumivexBytes":0}}})", {1u << 30});
         body.filler = 10;
         return body;
       }()},
  };
  for (Case& c : cases) {
    MadeBody* body = &c.body;
    std::optional<Cost> cost = cost_of([body] {
      return [body] { return read_framed_body(body->reader(), std::size_t{2} << 30); };
    });
    ASSERT_TRUE(cost) << c.name;
    EXPECT_EQ(cost->error, "invalid command message") << c.name;
    EXPECT_LT(cost->peak_raise_kib, 4 * kMiB)
        << c.name << ": the peak rose by " << cost->peak_raise_kib << " KiB";
  }
  // Larger than allowed: not a byte past the head is read.
  MadeBody large = framed(R"({"cmd":"x"})", {1u << 30, 1u << 30});
  Result<CommandMessage> refused = read_framed_body(large.reader(), std::size_t{1} << 30);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(large.given, 16u);
}

}  // namespace
}  // namespace lumivex::gtk
