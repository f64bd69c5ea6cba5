// A PNG writer of stored deflate blocks.
#include "report/png_bytes.h"

#include <array>
#include <cstdint>

namespace {

// Builds a whole PNG as a string, and turns bytes into base64 text. EncodePng lays out the header,
// the palette and the pixel rows, wraps the rows in a zlib stream, and hands each part to Chunk,
// which frames it with its length and checksum. The checksum table here is computed on the first
// call and shared by every later one.
const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Most significant byte first, as PNG and the zlib trailer need: 258 goes out as 0, 0, 1, 2.
void PutBig32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  PutBig32(out, static_cast<uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so these two are joined apart
  // from it.
  const std::string body = std::string(type, 4) + data;
  uint32_t crc = 0xFFFFFFFFu;
  for (const char c : body) crc = CrcTable()[(crc ^ static_cast<uint8_t>(c)) & 0xFF] ^ (crc >> 8);
  out += body;
  PutBig32(out, crc ^ 0xFFFFFFFFu);
}

// A zlib stream of stored blocks of at most 65,535 bytes each.
std::string StoredZlib(const std::string& raw) {
  std::string out = "\x78\x01";
  size_t at = 0;
  // The body runs once even when raw is empty, since the stream needs a final block. 70,000 bytes
  // make a block of 65,535 and a last one of 4,465.
  do {
    const size_t length = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + length == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<char>(length & 0xFF));
    out.push_back(static_cast<char>(length >> 8));
    // The length's complement must follow it: 4,465 is 0x1171, so 71 11 is followed by 8E EE.
    out.push_back(static_cast<char>(~length & 0xFF));
    out.push_back(static_cast<char>((~length >> 8) & 0xFF));
    out.append(raw, at, length);
    at += length;
  } while (at < raw.size());
  // Adler-32 of the uncompressed bytes. The remainder at each step keeps both sums below 65,536,
  // so each fits its half of the 32-bit value.
  uint32_t a = 1, b = 0;
  for (const char c : raw) {
    a = (a + static_cast<uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(out, (b << 16) | a);
  return out;
}

}  // namespace

std::string EncodePng(const IndexedImage& image) {
  const bool packed = image.colours.size() <= 16;
  const int bitDepth = packed ? 4 : 8;
  std::string header;
  PutBig32(header, static_cast<uint32_t>(image.width));
  PutBig32(header, static_cast<uint32_t>(image.height));
  header += static_cast<char>(bitDepth);
  header +=
      std::string("\x03\x00\x00\x00", 4);  // palette colours, deflate, no filter, no interlace

  std::string palette;
  for (const uint32_t colour : image.colours) {
    palette.push_back(static_cast<char>(colour >> 16));
    palette.push_back(static_cast<char>(colour >> 8));
    palette.push_back(static_cast<char>(colour));
  }

  std::string raw;
  const size_t rowBytes = packed ? (static_cast<size_t>(image.width) + 1) / 2 : image.width;
  raw.reserve((rowBytes + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);  // no filter
    const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * image.width;
    if (!packed) {
      raw.append(reinterpret_cast<const char*>(row), image.width);
      continue;
    }
    for (int x = 0; x < image.width; x += 2) {
      const uint8_t high = row[x] & 15;
      // An odd width leaves the last low half zero: 5 pixels take 3 bytes. Pixels 3 and 10 share
      // the byte 0x3A.
      const uint8_t low = x + 1 < image.width ? row[x + 1] & 15 : 0;
      raw.push_back(static_cast<char>(high << 4 | low));
    }
  }

  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", header);
  Chunk(png, "PLTE", palette);
  Chunk(png, "IDAT", StoredZlib(raw));
  Chunk(png, "IEND", "");
  return png;
}

std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  // Missing bytes count as zero and their digits become padding: the single byte 77 gives digits
  // 19 and 16, so "TQ==".
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t b0 = static_cast<uint8_t>(bytes[i]);
    const uint32_t b1 = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : 0;
    const uint32_t b2 = i + 2 < bytes.size() ? static_cast<uint8_t>(bytes[i + 2]) : 0;
    const uint32_t triple = b0 << 16 | b1 << 8 | b2;
    out.push_back(kDigits[triple >> 18 & 63]);
    out.push_back(kDigits[triple >> 12 & 63]);
    out.push_back(i + 1 < bytes.size() ? kDigits[triple >> 6 & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kDigits[triple & 63] : '=');
  }
  return out;
}
