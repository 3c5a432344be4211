#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace lumivex::tools {

// Writes `content` to `path` through a temporary file, unless the file already holds exactly
// that: an unchanged generated source keeps its time, so nothing that includes it is rebuilt.
// Answers whether the file was written.
inline bool write_if_changed(const std::string& path, const std::string& content) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in && std::string(std::istreambuf_iterator<char>(in), {}) == content) return false;
  }
  std::string tmp = path;
  tmp += ".tmp";
  {
    std::ofstream file(tmp, std::ios::binary);
    file << content;
    if (!file) throw std::runtime_error("cannot write " + tmp);
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    throw std::runtime_error("cannot write " + path);
  }
  return true;
}

}  // namespace lumivex::tools
