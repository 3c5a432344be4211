#pragma once

#include <string>
#include <string_view>

namespace lumivex::gtk {

// "scheme://host[:port]" of an address, scheme and host in lower case; empty when it has none.
std::string origin_of(std::string_view address);

// Whether the address belongs to the application-local origin that serves the page.
bool is_local_address(std::string_view address);

}  // namespace lumivex::gtk
