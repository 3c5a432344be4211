#include "core/permissions.h"

namespace lumivex {
namespace {

// Matches one "[...]" set at pattern[p]; sets `next` past it. "!" or "^" first negates.
bool match_set(std::string_view pattern, std::size_t p, char c, std::size_t& next, bool& valid) {
  std::size_t i = p + 1;
  bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negate) ++i;
  bool matched = false;
  bool first = true;
  while (i < pattern.size() && (first || pattern[i] != ']')) {
    first = false;
    char lo = pattern[i];
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      char hi = pattern[i + 2];
      if (lo <= c && c <= hi) matched = true;
      i += 3;
    } else {
      if (lo == c) matched = true;
      ++i;
    }
  }
  valid = i < pattern.size();
  next = i + 1;
  return matched != negate;
}

}  // namespace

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
  std::size_t p = 0;
  std::size_t t = 0;
  // Where to resume after the last "*" when a later part fails to match.
  std::size_t star_p = std::string_view::npos;
  std::size_t star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      char pc = pattern[p];
      if (pc == '*') {
        star_p = p++;
        star_t = t;
        continue;
      }
      if (pc == '?') {
        ++p;
        ++t;
        continue;
      }
      if (pc == '[') {
        std::size_t next = 0;
        bool valid = false;
        bool matched = match_set(pattern, p, text[t], next, valid);
        if (!valid) {
          // An unclosed "[" stands for itself.
          if (text[t] == '[') {
            ++p;
            ++t;
            continue;
          }
        } else if (matched) {
          p = next;
          ++t;
          continue;
        }
      } else if (pc == text[t]) {
        ++p;
        ++t;
        continue;
      }
    }
    if (star_p == std::string_view::npos) return false;
    p = star_p + 1;
    t = ++star_t;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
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
