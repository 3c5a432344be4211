// Draws the program's icon (a ring figure) into the icon files under icons/. Run by hand when
// the picture changes; the files are kept in the repository.
//
// usage: lumivex-make-icons <icons folder>

#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Puts the most significant byte first, the order PNG and icns lengths use; put32le and put16le
// below put the least significant byte first, as the ICO header needs.
void put32be(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put32le(Bytes& out, std::uint32_t v) {
  for (int shift = 0; shift <= 24; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put16le(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Bitwise CRC-32 as PNG chunks use it. 0u - (crc & 1u) is all ones when the low bit is set and
// zero otherwise, so the polynomial is XORed in without a branch. The register starts at all ones
// and is inverted at the end.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// t projects P onto line AB and is clamped to [0, 1], so a point past either end measures to that
// end. Example: P=(0,1), A=(-1,0), B=(1,0) gives t=0.5 and distance 1.
double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  t = std::fmax(0.0, std::fmin(1.0, t));
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Coverage of the figure at a point of the unit square centred on 0.
bool inside_figure(double x, double y) {
  // Three round parts: an outer ring band (r from 0.82 to 0.94), a thinner inner ring (0.585 to
  // 0.655) and a centre dot (r < 0.1).
  double r = std::hypot(x, y);
  if (std::fabs(r - 0.88) < 0.06 || std::fabs(r - 0.62) < 0.035 || r < 0.1) return true;
  constexpr double kPi = 3.14159265358979323846;
  for (int tri = 0; tri < 2; ++tri) {
    for (int k = 0; k < 3; ++k) {
      double a0 = kPi / 2 + tri * kPi / 3 + k * 2 * kPi / 3;
      double a1 = a0 + 2 * kPi / 3;
      if (segment_distance(x, y, 0.62 * std::cos(a0), 0.62 * std::sin(a0), 0.62 * std::cos(a1),
                           0.62 * std::sin(a1)) < 0.03) {
        return true;
      }
    }
  }
  return false;
}

// RGBA pixels, row by row from the top, four-by-four samples per pixel.
Bytes draw(int size) {
  Bytes rgba;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          // Sample centres sit at (s + 0.5) / 4 within the pixel, mapped from [0, size] to [-1,
          // 1]. For size 16 with px = sx = 0 this gives -0.984375. y is negated because rows run
          // from the top.
          double x = ((px + (sx + 0.5) / 4) / size) * 2 - 1;
          double y = ((py + (sy + 0.5) / 4) / size) * 2 - 1;
          hits += inside_figure(x, -y) ? 1 : 0;
        }
      }
      double cover = hits / 16.0;
      double r = std::hypot((px + 0.5) / size * 2 - 1, (py + 0.5) / size * 2 - 1);
      // A dark disc behind the lines keeps the figure readable on light backgrounds.
      double disc = r < 0.95 ? 1.0 : 0.0;
      // Alpha is line coverage or 0.85 inside the disc, whichever is larger. Outside r = 0.95,
      // measured at the pixel centre, only the lines show, and the disc edge is a hard step.
      double alpha = std::fmax(cover, disc * 0.85);
      auto mix = [&](double line, double back) {
        // Line and background colours are weighted by their shares of alpha, then divided by alpha
        // to give a straight (not premultiplied) value. Alpha 0 yields 0 and avoids the division.
        // Example, green: cover 0.5, alpha 0.85 gives (127.5 + 4.9) / 0.85 ≈ 156.
        double v = alpha > 0 ? (line * cover + back * (alpha - cover)) / alpha : 0;
        return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, v)));
      };
      rgba.push_back(mix(40, 10));
      rgba.push_back(mix(255, 14));
      rgba.push_back(mix(255, 40));
      rgba.push_back(static_cast<std::uint8_t>(std::lround(alpha * 255)));
    }
  }
  return rgba;
}

// The length counts only the body, while the CRC covers type and body. That is why start is taken
// after the length is written.
void chunk(Bytes& png, const char* type, const Bytes& body) {
  put32be(png, static_cast<std::uint32_t>(body.size()));
  std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), body.begin(), body.end());
  put32be(png, crc32(png.data() + start, png.size() - start));
}

// An RGBA PNG of the figure.
Bytes png(int size) {
  Bytes rgba = draw(size);
  Bytes raw;
  for (int y = 0; y < size; ++y) {
    // Each scanline begins with filter byte 0, so the rows are stored unfiltered.
    raw.push_back(0);
    raw.insert(raw.end(), rgba.begin() + y * size * 4, rgba.begin() + (y + 1) * size * 4);
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  Bytes z(packed_size);
  if (compress2(z.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
    std::cerr << "zlib failed\n";
    std::exit(1);
  }
  z.resize(packed_size);

  // The PNG signature comes first. IHDR then holds width, height, bit depth 8, colour type 6
  // (RGBA) and zero compression, filter and interlace methods.
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  put32be(header, size);
  put32be(header, size);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

// The header holds reserved 0, type 1 and the image count. A 16-byte directory entry follows for
// each size, then the PNG images in the same order.
Bytes ico(const std::vector<int>& sizes) {
  Bytes out;
  put16le(out, 0);
  put16le(out, 1);
  put16le(out, static_cast<std::uint16_t>(sizes.size()));
  std::vector<Bytes> images;
  for (int s : sizes) images.push_back(png(s));
  // The first image follows the 6-byte header and the directory. With four sizes that is offset
  // 70.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // A width or height byte of 0 stands for 256.
    out.push_back(static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
    out.push_back(static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
    out.insert(out.end(), {0, 0});
    put16le(out, 1);
    put16le(out, 32);
    put32le(out, static_cast<std::uint32_t>(images[i].size()));
    put32le(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const Bytes& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

// Each entry's length includes its own 8-byte type-and-length header, and the file length includes
// the 8-byte 'icns' header.
Bytes icns() {
  const std::array<std::pair<const char*, int>, 4> entries = {
      {{"icp4", 16}, {"icp5", 32}, {"ic07", 128}, {"ic08", 256}}};
  Bytes body;
  for (const auto& [type, size] : entries) {
    Bytes image = png(size);
    body.insert(body.end(), type, type + 4);
    put32be(body, static_cast<std::uint32_t>(image.size() + 8));
    body.insert(body.end(), image.begin(), image.end());
  }
  Bytes out = {'i', 'c', 'n', 's'};
  put32be(out, static_cast<std::uint32_t>(body.size() + 8));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

bool write(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " <icons folder>\n";
    return 2;
  }
  const std::string dir = argv[1];
  // && stops at the first failed write. The last file is the raw draw(16) output: 16*16*4 = 1024
  // bytes, the size gen_shell_config demands of windowIcon.
  bool ok = write(dir + "/32x32.png", png(32)) && write(dir + "/128x128.png", png(128)) &&
            write(dir + "/128x128@2x.png", png(256)) && write(dir + "/icon.icns", icns()) &&
            write(dir + "/icon.ico", ico({16, 32, 48, 256})) &&
            write(dir + "/16x16.rgba", draw(16));
  if (!ok) {
    std::cerr << "cannot write the icons into " << dir << "\n";
    return 1;
  }
  return 0;
}
