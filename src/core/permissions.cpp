#include "core/permissions.h"

#include <fnmatch.h>

#include <string>

namespace lumivex {

PermissionData resolve_capability(const Capability& capability) {
  PermissionData data;
  GrantRecord record;
  record.origin = capability.localOnly ? GrantOrigin::Local : GrantOrigin::Remote;
  record.windowPatterns = capability.windows;
  for (const CapabilityGrant& grant : capability.grants) {
    for (const std::string& command : grant.commands) {
      data.grantTable[command_key(grant.service, command)].push_back(record);
    }
  }
  data.globalScopes = capability.scopes;
  return data;
}

std::string command_key(std::string_view service, std::string_view command) {
  return "plugin:" + std::string(service) + "|" + std::string(command);
}

bool glob_match(std::string_view pattern, std::string_view text) {
  // The C matcher stops at a NUL, which would let "main\0x" pass for "main".
  if (pattern.find('\0') != std::string_view::npos || text.find('\0') != std::string_view::npos) {
    return false;
  }
  // A label is not a path: "*" crosses "/" too, and a backslash is an ordinary character.
  return fnmatch(std::string(pattern).c_str(), std::string(text).c_str(), FNM_NOESCAPE) == 0;
}

namespace {

bool admits(const std::vector<GrantRecord>& records, std::string_view label, bool local_origin) {
  for (const GrantRecord& record : records) {
    // Remote grants would need the remote page's address; none exists in this program.
    if (record.origin != GrantOrigin::Local || !local_origin) continue;
    for (const std::string& pattern : record.windowPatterns) {
      if (glob_match(pattern, label)) return true;
    }
  }
  return false;
}

}  // namespace

bool is_command_allowed(const PermissionData& permissions, std::string_view key,
                        std::string_view window_label, bool local_origin) {
  std::string k(key);
  if (auto denied = permissions.deniedTable.find(k); denied != permissions.deniedTable.end()) {
    if (admits(denied->second, window_label, local_origin)) return false;
  }
  auto granted = permissions.grantTable.find(k);
  if (granted == permissions.grantTable.end()) return false;
  return admits(granted->second, window_label, local_origin);
}

}  // namespace lumivex
