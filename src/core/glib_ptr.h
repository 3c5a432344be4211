/*
 * Deleters that let std::unique_ptr free GLib strings, errors and byte buffers, and a helper that
 * hands a vector's storage to a GBytes without copying it.
 */
#pragma once

#include <glib.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace lumivex {

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};

struct GErrorFree {
  void operator()(GError* error) const {
    if (error != nullptr) g_error_free(error);
  }
};

struct GBytesUnref {
  void operator()(GBytes* bytes) const {
    if (bytes != nullptr) g_bytes_unref(bytes);
  }
};

using GCharPtr = std::unique_ptr<gchar, GFree>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// Bytes that take over `bytes` without copying them; the vector goes with the last reference.
inline GBytesPtr take_bytes(std::vector<std::uint8_t>&& bytes) {
  // The vector lives on the heap so its data pointer stays put; after release the GBytes owns it,
  // and the free function deletes it when the last reference goes.
  auto owned = std::make_unique<std::vector<std::uint8_t>>(std::move(bytes));
  const std::uint8_t* data = owned->data();
  const std::size_t size = owned->size();
  return GBytesPtr(g_bytes_new_with_free_func(
      data, size, [](gpointer vector) { delete static_cast<std::vector<std::uint8_t>*>(vector); },
      owned.release()));
}

}  // namespace lumivex
