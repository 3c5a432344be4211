#include "core/file_names.h"

#include <glib.h>

#include "core/glib_ptr.h"

namespace lumivex {
namespace {

constexpr std::string_view kAddressPrefix = "file://";

}  // namespace

std::string page_text_of_path(std::string_view path) {
  const std::string owned(path);
  gsize written = 0;
  // The length is passed explicitly and `written` is taken back, so the converted text is kept
  // whole.
  GCharPtr text(g_filename_to_utf8(owned.data(), static_cast<gssize>(owned.size()), nullptr,
                                   &written, nullptr));
  if (text) {
    std::string converted(text.get(), written);
    // A converted name that reads as an address would come back as one.
    if (!converted.starts_with(kAddressPrefix)) return converted;
  }
  GCharPtr address(g_filename_to_uri(owned.c_str(), nullptr, nullptr));
  if (address) return address.get();
  // Only a relative path gets here; dialogs answer absolute ones.
  GCharPtr shown(g_filename_display_name(owned.c_str()));
  return shown.get();
}

Result<std::string> path_of_page_text(std::string_view text) {
  // Refused first because the C-string calls below would stop at the NUL and name a shorter path.
  if (text.find('\0') != std::string_view::npos) return Error{"the path holds a NUL character"};
  const std::string owned(text);
  GError* raw = nullptr;
  if (text.starts_with(kAddressPrefix)) {
    GCharPtr host;
    gchar* raw_host = nullptr;
    GCharPtr path(g_filename_from_uri(owned.c_str(), &raw_host, &raw));
    host.reset(raw_host);
    GErrorPtr error(raw);
    if (!path) return Error{std::string("the path is not a file address: ") + error->message};
    // An address with no host or with "localhost" is accepted; any other host is refused.
    if (host && std::string_view(host.get()) != "localhost") {
      return Error{"the path names a file on another host"};
    }
    return std::string(path.get());
  }
  gsize written = 0;
  // A failed conversion sets the GError whose message the returned error carries.
  GCharPtr path(g_filename_from_utf8(owned.data(), static_cast<gssize>(owned.size()), nullptr,
                                     &written, &raw));
  GErrorPtr error(raw);
  if (!path) {
    return Error{std::string("the path cannot be converted to a file name: ") + error->message};
  }
  return std::string(path.get(), written);
}

}  // namespace lumivex
