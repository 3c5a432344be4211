#pragma once

#include <glib-object.h>
#include <glib.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace lumivex::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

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

// Owns one reference of a GObject.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

using GCharPtr = std::unique_ptr<gchar, GFree>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// Bytes that take over `bytes` without copying them; the vector goes with the last reference.
inline GBytesPtr take_bytes(std::vector<std::uint8_t>&& bytes) {
  auto owned = std::make_unique<std::vector<std::uint8_t>>(std::move(bytes));
  const std::uint8_t* data = owned->data();
  const std::size_t size = owned->size();
  return GBytesPtr(g_bytes_new_with_free_func(
      data, size, [](gpointer vector) { delete static_cast<std::vector<std::uint8_t>*>(vector); },
      owned.release()));
}

// Takes a new reference to `object` (for objects GTK only lends).
template <typename T>
GObjectPtr<T> add_ref(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

}  // namespace lumivex::gtk
