#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumivex {

// The content type of a served page file: by the request path's extension for ".svg"; otherwise
// by the content where it is recognisable and not mere text; otherwise by the extension, with
// "text/html" for unknown extensions and for a path without one.
std::string content_type_for(std::string_view request_path, std::span<const std::uint8_t> body);

}  // namespace lumivex
