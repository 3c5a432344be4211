#pragma once

#include <brotli/encode.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "core/page_assets.h"

// Builds page asset tables from plain texts; keeps the compressed streams alive.
class TableBuilder {
 public:
  TableBuilder() = default;
  // The table's spans point into the streams: moving keeps them valid, copying would not.
  TableBuilder(TableBuilder&&) = default;
  TableBuilder(const TableBuilder&) = delete;
  TableBuilder& operator=(const TableBuilder&) = delete;

  static std::vector<std::uint8_t> compress(const std::string& text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    BrotliEncoderCompress(9, 22, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
  }

  TableBuilder& add(const std::string& key, const std::string& text) {
    return add_stream(key, compress(text), text.size());
  }

  // `size` is the decoded length the table records beside the stream.
  TableBuilder& add_stream(const std::string& key, std::vector<std::uint8_t> stream,
                           std::size_t size) {
    streams_.push_back(std::move(stream));
    table_.assets[key] = {std::span<const std::uint8_t>(streams_.back()), size};
    return *this;
  }

  const lumivex::PageAssetTable& table() const { return table_; }

 private:
  std::list<std::vector<std::uint8_t>> streams_;
  lumivex::PageAssetTable table_;
};

inline std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}
