#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace lumivex {

// A fast 64-bit checksum over a stream of bytes, fed in pieces of any size: it tells a complete
// record of ours from a cut or foreign one, not a forgery from the real thing.
class Checksum {
 public:
  void add(std::span<const std::uint8_t> bytes) {
    total_ += bytes.size();
    std::size_t at = 0;
    if (held_ > 0) {
      const std::size_t take = std::min(bytes.size(), sizeof pending_ - held_);
      std::memcpy(pending_ + held_, bytes.data(), take);
      held_ += take;
      at = take;
      if (held_ < sizeof pending_) return;
      stripe(pending_);
      held_ = 0;
    }
    for (; at + sizeof pending_ <= bytes.size(); at += sizeof pending_) stripe(bytes.data() + at);
    held_ = bytes.size() - at;
    std::memcpy(pending_, bytes.data() + at, held_);
  }

  std::uint64_t value() const {
    std::uint64_t h = total_ * kOdd[0];
    for (std::uint64_t lane : lanes_) h = mix(h ^ mix(lane));
    for (std::size_t i = 0; i < held_; ++i) h = mix(h ^ (pending_[i] + (i + 1) * kOdd[1]));
    return mix(h);
  }

 private:
  static constexpr std::uint64_t kOdd[4] = {0x9E3779B97F4A7C15u, 0xC2B2AE3D27D4EB4Fu,
                                            0x165667B19E3779F9u, 0xD6E8FEB86659FD93u};

  static std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
  static std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 31;
    x *= kOdd[1];
    x ^= x >> 29;
    x *= kOdd[2];
    return x ^ (x >> 32);
  }

  // Four independent lanes of eight bytes each, so the multiplies overlap.
  void stripe(const std::uint8_t* at) {
    for (int i = 0; i < 4; ++i) {
      std::uint64_t word;
      std::memcpy(&word, at + 8 * i, 8);
      lanes_[i] = rotl(lanes_[i] + word * kOdd[1], 31) * kOdd[0];
    }
  }

  std::uint64_t lanes_[4] = {kOdd[0], kOdd[1], kOdd[2], kOdd[3]};
  std::uint8_t pending_[32] = {};
  std::size_t held_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace lumivex
