/*
 * Parses the fixed configuration texts, the version and the development server address, and tests
 * or builds addresses under the local origin. Each parser returns either the value or an Error
 * that quotes the input and names the expected form. Every number goes through one parse_number,
 * which refuses empty text, a leading zero, trailing characters and values that overflow the
 * target field.
 */
#include "core/app_config.h"

#include <charconv>

namespace lumivex {
namespace {

// A decimal number without sign or leading zero that fits `T`.
template <typename T>
bool parse_number(std::string_view text, T& out) {
  // A single "0" passes, but "07" fails; the end check below refuses trailing text such as "1a".
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool is_local_origin(std::string_view origin) {
  if (!origin.empty() && origin.back() == '/') origin.remove_suffix(1);
  return origin == kLocalOrigin;
}

std::string local_page_address(std::string_view page_path) {
  while (!page_path.empty() && page_path.front() == '/') page_path.remove_prefix(1);
  return std::string(kLocalOrigin) + "/" + std::string(page_path);
}

Result<Version> parse_version(std::string_view text) {
  Version version;
  std::size_t first = text.find('.');
  std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos || !parse_number(text.substr(0, first), version.major) ||
      !parse_number(text.substr(first + 1, second - first - 1), version.minor) ||
      !parse_number(text.substr(second + 1), version.patch)) {
    return Error{"invalid version \"" + std::string(text) + "\": expected MAJOR.MINOR.PATCH"};
  }
  return version;
}

Result<ServerAddress> parse_server_address(std::string_view text) {
  auto invalid = [&] {
    return Error{"invalid server address \"" + std::string(text) +
                 "\": expected scheme://host:port"};
  };
  std::size_t sep = text.find("://");
  if (sep == std::string_view::npos || sep == 0) return invalid();
  ServerAddress address;
  address.scheme = std::string(text.substr(0, sep));
  std::string_view rest = text.substr(sep + 3);
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return invalid();
  address.host = std::string(rest.substr(0, colon));
  if (address.host.find_first_of("/?#@ ") != std::string::npos) return invalid();
  // Port 0 is refused, and 70000 fails in from_chars as out of range for a 16-bit port.
  if (!parse_number(rest.substr(colon + 1), address.port) || address.port == 0) return invalid();
  return address;
}

}  // namespace lumivex
