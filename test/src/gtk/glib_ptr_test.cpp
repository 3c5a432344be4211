#include "gtk/glib_ptr.h"

#include <gtest/gtest.h>

namespace lumivex::gtk {
namespace {

TEST(TakenBytes, HoldTheVectorsOwnBufferWithoutACopy) {
  for (std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{1} << 20}) {
    std::vector<std::uint8_t> body(size, 7);
    const std::uint8_t* data = body.data();
    GBytesPtr bytes = take_bytes(std::move(body));
    gsize held = 0;
    const void* held_data = g_bytes_get_data(bytes.get(), &held);
    EXPECT_EQ(held, size);
    if (size > 0) {
      EXPECT_EQ(held_data, data) << size;
      EXPECT_EQ(static_cast<const std::uint8_t*>(held_data)[size - 1], 7);
    }
    // A second reference outlives the first; the buffer goes with the last one.
    GBytesPtr other(g_bytes_ref(bytes.get()));
    bytes.reset();
    EXPECT_EQ(g_bytes_get_size(other.get()), size);
  }
}

}  // namespace
}  // namespace lumivex::gtk
