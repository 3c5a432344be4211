/*
 * Tests the permission data resolved from the generated capability, and the checks that read it.
 * granted() resolves that data once and every test reuses it; a test that needs changes copies it
 * first. is_command_allowed looks a command key up exactly in the grant and denial tables, matches
 * the window label against each record's glob patterns, and refuses every request that is not
 * local. glob_match is also tested on its own for whole-text matching and NUL handling.
 */
#include "core/permissions.h"

#include <gtest/gtest.h>

#include <set>

namespace lumivex {
namespace {

// The function-local static is built on the first call and shared afterwards; handing out a const
// reference keeps tests from changing it.
const PermissionData& granted() {
  static const PermissionData data = resolve_capability(generated_capability());
  return data;
}

TEST(Capability, GrantsTheCommandsOfEachService) {
  std::map<std::string, int> per_service;
  for (const auto& [key, records] : granted().grantTable) {
    // Keys have the form "plugin:service|command"; for "plugin:fs|mkdir", bar is 9 and substr(7,
    // 2) yields "fs".
    ASSERT_EQ(key.rfind("plugin:", 0), 0u) << key;
    std::size_t bar = key.find('|');
    ASSERT_NE(bar, std::string::npos) << key;
    ++per_service[key.substr(7, bar - 7)];
    EXPECT_FALSE(records.empty()) << key;
  }
  // The per-service counts below add up to this total: 7+5+4+14+5+22+8+1+11+4+27 = 108.
  EXPECT_EQ(granted().grantTable.size(), 108u);
  EXPECT_EQ(per_service, (std::map<std::string, int>{{"app", 7},
                                                     {"dialog", 5},
                                                     {"event", 4},
                                                     {"fs", 14},
                                                     {"image", 5},
                                                     {"menu", 22},
                                                     {"path", 8},
                                                     {"resources", 1},
                                                     {"tray", 11},
                                                     {"webview", 4},
                                                     {"window", 27}}));
  EXPECT_TRUE(granted().grantTable.count("plugin:app|framework_version"));
  EXPECT_TRUE(granted().grantTable.count("plugin:fs|scope-app-recursive"));
}

TEST(Capability, FourKeysHoldTwoEqualRecordsAndTheRestOne) {
  const std::set<std::string> doubled = {"plugin:dialog|open", "plugin:dialog|save",
                                         "plugin:fs|exists", "plugin:fs|mkdir"};
  // Every record, doubled or not, equals this one: a local origin, the single window pattern
  // "main", and empty further fields.
  const GrantRecord expected{GrantOrigin::Local, {"main"}, {}, std::nullopt};
  for (const auto& [key, records] : granted().grantTable) {
    EXPECT_EQ(records.size(), doubled.count(key) ? 2u : 1u) << key;
    for (const GrantRecord& record : records) EXPECT_EQ(record, expected) << key;
  }
}

TEST(Capability, DeniesNothingAndScopesOnlyTheFileSystemService) {
  EXPECT_TRUE(granted().deniedTable.empty());
  EXPECT_TRUE(granted().commandScopes.empty());
  ASSERT_EQ(granted().globalScopes.size(), 1u);
  // The fs service carries a global scope entry even though both of its path lists are empty.
  const PathScope& fs = granted().globalScopes.at("fs");
  EXPECT_TRUE(fs.allowedPaths.empty());
  EXPECT_TRUE(fs.deniedPaths.empty());
}

TEST(PermissionCheck, AdmitsGrantedKeysFromTheLocalMainWindowOnly) {
  struct Case {
    std::string key;
    std::string label;
    bool local;
    bool allowed;
  } cases[] = {
      {"plugin:dialog|open", "main", true, true},
      {"plugin:dialog|save", "main", true, true},
      {"plugin:fs|exists", "main", true, true},
      {"plugin:fs|mkdir", "main", true, true},
      {"plugin:dialog|message", "main", true, true},
      {"plugin:dialog|confirm", "main", true, true},
      {"plugin:dialog|ask", "main", true, true},
      {"plugin:window|set_title", "main", true, true},
      {"plugin:window|set_size", "main", true, false},
      {"plugin:window|set_fullscreen", "main", true, false},
      {"plugin:dialog|Open", "main", true, false},
      {"save_text_file", "main", true, false},
      {"plugin:dialog|open", "second", true, false},
      {"plugin:dialog|open", "Main", true, false},
      {"plugin:dialog|open", "main2", true, false},
      {"plugin:dialog|open", "", true, false},
      {"plugin:dialog|open", "main", false, false},
      {"plugin:window|set_title", "main", false, false},
      {"plugin:fs|mkdir", "other", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_command_allowed(granted(), c.key, c.label, c.local), c.allowed)
        << c.key << " from " << c.label << (c.local ? " (local)" : " (remote)");
  }
}

TEST(PermissionCheck, ADenialOverridesAGrant) {
  PermissionData data = granted();
  // "m*" covers "main", so the denial wins over the grant; save_text is unaffected because denials
  // are also keyed by the exact command.
  data.deniedTable["plugin:dialog|open"].push_back({GrantOrigin::Local, {"m*"}, {}, std::nullopt});
  EXPECT_FALSE(is_command_allowed(data, "plugin:dialog|open", "main", true));
  EXPECT_TRUE(is_command_allowed(data, "plugin:dialog|save", "main", true));
}

TEST(PermissionCheck, WindowPatternsAreGlobsOverTheWholeLabel) {
  PermissionData data;
  // A label passes when any pattern matches; "?" stands for exactly one character, so "view22"
  // fails.
  data.grantTable["plugin:x|y"].push_back({GrantOrigin::Local, {"edit-*", "view?"}, {}, {}});
  EXPECT_TRUE(is_command_allowed(data, "plugin:x|y", "edit-1", true));
  EXPECT_TRUE(is_command_allowed(data, "plugin:x|y", "view2", true));
  EXPECT_FALSE(is_command_allowed(data, "plugin:x|y", "view22", true));
  EXPECT_FALSE(is_command_allowed(data, "plugin:x|y", "main", true));
}

TEST(Glob, MatchesWholeTexts) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"main", "main", true},
      {"main", "mai", false},
      {"main", "mainx", false},
      {"m*", "main", true},
      {"*n", "main", true},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"m?in", "main", true},
      {"m?in", "min", false},
      {"[mn]ain", "nain", true},
      {"[!m]ain", "main", false},
      {"[a-z]ain", "main", true},
      {"[a-c]ain", "main", false},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"*a*", "bab", true},
      {"[unclosed", "[unclosed", true},
      {"**", "anything", true},
      {"a]", "a]", true},
      {"[]]x", "]x", true},
      {"[!]]x", "]x", false},
      {"*", "a/b", true},
      {"main\\", "main\\", true},
      {"m\\*", "mx", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " vs " << c.text;
  }
}

TEST(Glob, ANulCharacterMatchesNothing) {
  using namespace std::string_view_literals;
  // A NUL in either the pattern or the text rules out a match, even against a lone "*".
  EXPECT_FALSE(glob_match("main", "main\0x"sv));
  EXPECT_FALSE(glob_match("main\0*"sv, "main"));
  EXPECT_FALSE(glob_match("*", "\0"sv));
}

}  // namespace
}  // namespace lumivex
