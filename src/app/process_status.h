#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace lumivex {

// A field of /proc/self/status in KiB (VmRSS, VmHWM, …), or -1: memory checks of the test
// launcher and the tests.
inline long status_kib(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      return std::stol(line.substr(field.size() + 1));
    }
  }
  return -1;
}

}  // namespace lumivex
