#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivex {

enum class GrantOrigin { Local, Remote };

// One grant of a command: who may use it.
struct GrantRecord {
  GrantOrigin origin = GrantOrigin::Local;
  std::vector<std::string> windowPatterns;  // globs matched against the whole window label
  std::vector<std::string> webviewPatterns;
  std::optional<std::uint64_t> scopeRef;
  bool operator==(const GrantRecord&) const = default;
};

struct PathScope {
  std::vector<std::string> allowedPaths;
  std::vector<std::string> deniedPaths;
};

// Keys are "plugin:<service>|<command>".
struct PermissionData {
  std::map<std::string, std::vector<GrantRecord>> grantTable;
  std::map<std::string, std::vector<GrantRecord>> deniedTable;
  std::map<std::uint64_t, PathScope> commandScopes;
  std::map<std::string, PathScope> globalScopes;  // by service name
};

// The capability as written in shell-config/: groups of commands granted to some windows.
struct CapabilityGrant {
  std::string service;
  std::vector<std::string> commands;
};

struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  bool localOnly = true;
  std::vector<CapabilityGrant> grants;
  std::map<std::string, PathScope> scopes;
};

// The capability generated from shell-config/ when the program is built.
Capability generated_capability();

// Every listed command becomes one grant record under its key; a command listed in two groups
// holds two equal records.
PermissionData resolve_capability(const Capability& capability);

// "plugin:dialog|open" for ("dialog", "open").
std::string command_key(std::string_view service, std::string_view command);

// Glob match of the whole `text`: "*" any run of characters, "?" one character, "[...]" a set.
bool glob_match(std::string_view pattern, std::string_view text);

// Admits a service command when a grant of its key is usable from a page of that origin in the
// window with that label, and no denial matches.
bool is_command_allowed(const PermissionData& permissions, std::string_view key,
                        std::string_view window_label, bool local_origin);

}  // namespace lumivex
