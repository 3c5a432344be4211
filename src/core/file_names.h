#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace lumivex {

// File names cross to the page as UTF-8 text, which cannot hold every name the file system can:
// a path in the file system's encoding that converts to UTF-8 is given as that text; one that
// does not (a folder named in an older encoding) is given as its "file://" address, whose
// escapes keep every byte. `path_of_page_text` turns either form back into the same bytes.
std::string page_text_of_path(std::string_view path);

// The file-system path a command's `path` names; the error says why it names none (a NUL
// character, text that the file system's encoding cannot hold, a malformed address).
Result<std::string> path_of_page_text(std::string_view text);

}  // namespace lumivex
