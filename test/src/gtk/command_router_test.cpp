/*
 * Checks how route_command answers a call: a granted plugin command reaches its service's command,
 * a bare command reaches the router's handler, and anything refused or unmatched is rejected with
 * a text and runs nothing. The fixture builds its permissions once from the generated capability
 * and its two services. It then builds a fresh router and call for each routed command. Cases in a
 * loop share only the services and the recorded outcome, which route clears first.
 */
#include "gtk/command_router.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumivex::gtk {
namespace {

// What a routed call was answered with, and whether it reached a service or the handler.
struct Outcome {
  std::optional<nlohmann::json> resolved;
  std::optional<std::string> rejected;
  std::string reached;
};

class CommandRouterTest : public ::testing::Test {
 protected:
  // The dialog service gets only confirm and fs gets no commands, so granted commands such as
  // plugin:fs|read_text_file have nothing to reach and give the "not found" cases.
  CommandRouterTest() : permissions_(resolve_capability(generated_capability())) {
    Service dialog{"dialog", {}, {}};
    dialog.commands.emplace("confirm", [this](const CallerWindow&, CommandCall call) {
      outcome_.reached = "dialog|confirm";
      call.resolve(true);
    });
    services_.push_back(std::move(dialog));
    services_.push_back(Service{"fs", {}, {}});
  }

  // Clearing outcome_ first keeps one case's answer from showing in the next. The handler claims
  // only the exact name save_text_file, and for Save_Text_File the tests expect "not found".
  Outcome route(const std::string& command, const std::string& label = "main", bool local = true) {
    outcome_ = {};
    CommandRouter router{&permissions_, &services_, [this](CommandCall& call) {
                           if (call.command != "save_text_file") return false;
                           outcome_.reached = "handler";
                           call.resolve(nullptr);
                           return true;
                         }};
    CommandCall call{command, nlohmann::json::object(),
                     [this](nlohmann::json value) { outcome_.resolved = std::move(value); },
                     [this](std::string error) { outcome_.rejected = std::move(error); }};
    // The window pointer is null because nothing reached here uses it.
    route_command(router, CallerWindow{label, nullptr}, local, std::move(call));
    return outcome_;
  }

  PermissionData permissions_;
  std::vector<Service> services_;
  Outcome outcome_;
};

TEST_F(CommandRouterTest, GrantedServiceCommandsReachTheirService) {
  const Outcome outcome = route("plugin:dialog|confirm");
  EXPECT_EQ(outcome.reached, "dialog|confirm");
  EXPECT_EQ(outcome.resolved, nlohmann::json(true));
  EXPECT_FALSE(outcome.rejected);
}

// The texts separate "not allowed", refused for the command, the window or a page that is not
// local, from "not found", allowed but unimplemented. The label must match exactly, so mainx is
// refused. Every case also checks that nothing was reached or resolved.
TEST_F(CommandRouterTest, RefusedAndUnknownCommandsAreRejectedWithATextAndReachNothing) {
  struct Case {
    std::string command;
    std::string label;
    bool local;
    std::string error;
  };
  const Case cases[] = {
      {"plugin:window|set_size", "main", true, "command plugin:window|set_size not allowed"},
      {"plugin:shell|open", "main", true, "command plugin:shell|open not allowed"},
      {"plugin:dialog|confirm", "other", true, "command plugin:dialog|confirm not allowed"},
      {"plugin:dialog|confirm", "main", false, "command plugin:dialog|confirm not allowed"},
      {"plugin:dialog|confirm", "mainx", true, "command plugin:dialog|confirm not allowed"},
      // Granted, but no service implements it.
      {"plugin:fs|read_text_file", "main", true, "command plugin:fs|read_text_file not found"},
      {"plugin:dialog|ask", "main", true, "command plugin:dialog|ask not found"},
      {"plugin:", "main", true, "command plugin: not allowed"},
      {"save_text_file", "other", true, "command save_text_file not allowed"},
      {"save_text_file", "main", false, "command save_text_file not allowed"},
      {"Save_Text_File", "main", true, "command Save_Text_File not found"},
      {"", "main", true, "command  not found"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = route(c.command, c.label, c.local);
    EXPECT_EQ(outcome.rejected, c.error) << c.command << " from " << c.label;
    EXPECT_EQ(outcome.reached, "") << c.command;
    EXPECT_FALSE(outcome.resolved) << c.command;
  }
}

// A local call from main reaches the handler without any plugin grant and resolves with null.
TEST_F(CommandRouterTest, FileCommandsNeedNoGrantFromTheMainWindow) {
  const Outcome outcome = route("save_text_file");
  EXPECT_EQ(outcome.reached, "handler");
  EXPECT_EQ(outcome.resolved, nlohmann::json(nullptr));
}

}  // namespace
}  // namespace lumivex::gtk
