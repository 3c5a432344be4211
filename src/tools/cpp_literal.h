#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumivex::tools {

// A C++ string literal for arbitrary bytes; octal escapes never swallow a following digit.
inline std::string cpp_string(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out += ch;
    } else {
      const char digits[] = {'\\', static_cast<char>('0' + (c >> 6)),
                             static_cast<char>('0' + ((c >> 3) & 7)),
                             static_cast<char>('0' + (c & 7))};
      out.append(digits, 4);
    }
  }
  return out + "\"";
}

// Bytes as the body of an array initialiser, twenty to a line.
inline std::string cpp_bytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 5);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += std::to_string(bytes[i]);
    out += (i + 1) % 20 == 0 ? ",\n" : ",";
  }
  return out;
}

}  // namespace lumivex::tools
