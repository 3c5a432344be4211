/*
 * Picks the content type for a served page file from its request path and its first bytes.
 * content_type_for lowercases the extension of the path's last part and answers at once for svg.
 * Otherwise it tries sniff, which checks fixed leading signatures for four image types and then
 * leading HTML tags, and falls back to the table when nothing matches. No state is shared between
 * calls.
 */
#include "core/content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>

namespace lumivex {
namespace {

// Keys are lowercase and searched in order by by_extension, which compares them against the
// lowercased extension from extension_of.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kByExtension = {{
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"html", "text/html"},
    {"htm", "text/html"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"bin", "application/octet-stream"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/vnd.microsoft.icon"},
    {"wasm", "application/wasm"},
    {"woff2", "font/woff2"},
}};

std::string lower(std::string_view text) {
  std::string out(text);
  // Each char goes through unsigned char because std::tolower is undefined for negative values
  // other than EOF, which bytes above 0x7F would be as plain char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The last part's extension; none for ".name" and for a part without a dot.
std::string extension_of(std::string_view path) {
  // Only the part after the last slash is looked at, so "dir.d/file" has no extension,
  // "/a/b.tar.GZ" gives "gz" and ".bashrc" gives none.
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  return lower(name.substr(dot + 1));
}

std::string by_extension(const std::string& extension) {
  for (const auto& [ext, type] : kByExtension) {
    if (ext == extension) return std::string(type);
  }
  // Also reached for an empty extension, since no key in the table is empty.
  return "text/html";
}

bool starts_with(std::span<const std::uint8_t> body, std::string_view magic) {
  return body.size() >= magic.size() &&
         std::equal(magic.begin(), magic.end(), body.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// HTML is told by its first tag after leading white space, as browsers sniff it.
bool looks_like_html(std::span<const std::uint8_t> body) {
  static constexpr std::array<std::string_view, 17> kTags = {"<!doctype html",
                                                             "<html",
                                                             "<head",
                                                             "<script",
                                                             "<iframe",
                                                             "<h1",
                                                             "<div",
                                                             "<font",
                                                             "<table",
                                                             "<a",
                                                             "<style",
                                                             "<title",
                                                             "<b",
                                                             "<body",
                                                             "<br",
                                                             "<p",
                                                             "<!--"};
  std::size_t i = 0;
  while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' ||
                             body[i] == '\r' || body[i] == '\f')) {
    ++i;
  }
  for (std::string_view tag : kTags) {
    std::size_t end = i + tag.size();
    if (end > body.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < tag.size() && same; ++k) {
      // Only the body byte is lowercased, so the tags must stay lowercase; "<HTML>" matches
      // "<html".
      same = std::tolower(body[i + k]) == tag[k];
    }
    if (!same) continue;
    // A tag name must end there: "<a" is not "<abbr".
    if (tag == "<!--") return true;
    // The tag must be followed by a space or '>' inside the body: "<b>" matches "<b", while
    // "<body>" fails "<b" and then matches "<body"; a body ending right at "<p" is not HTML.
    if (end < body.size() && (body[end] == ' ' || body[end] == '>')) return true;
  }
  return false;
}

std::optional<std::string> sniff(std::span<const std::uint8_t> body) {
  if (starts_with(body, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts_with(body, "\xff\xd8\xff")) return "image/jpeg";
  if (starts_with(body, "GIF87a") || starts_with(body, "GIF89a")) return "image/gif";
  // Bytes 8 to 11 are read only after the size check has ensured twelve bytes.
  if (body.size() >= 12 && starts_with(body, "RIFF") &&
      std::equal(body.begin() + 8, body.begin() + 12, "WEBP")) {
    return "image/webp";
  }
  if (looks_like_html(body)) return "text/html";
  // Plain text falls through here, so the extension decides.
  return std::nullopt;
}

}  // namespace

std::string content_type_for(std::string_view request_path, std::span<const std::uint8_t> body) {
  std::string extension = extension_of(request_path);
  // Decided before sniffing because an SVG beginning with "<!--" would otherwise be taken for
  // HTML.
  if (extension == "svg") return by_extension(extension);
  if (auto sniffed = sniff(body)) return *sniffed;
  return by_extension(extension);
}

}  // namespace lumivex
