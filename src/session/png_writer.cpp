// A small PNG encoder: each row filtered as PNG allows, then one deflate block of fixed codes
// whose matches look back a pixel, a byte or a row, which is where a flat-coloured screen
// repeats itself.
#include "session/png_writer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "session/output_file.h"

namespace {

// Deflate's bits go out lowest first; its Huffman codes go out highest bit first.
struct BitWriter {
  std::vector<uint8_t>& out;
  uint32_t bits = 0;
  int count = 0;
  // Fewer than 8 bits are ever left waiting between calls, so the longest value put here, 13 extra
  // bits of a distance, fits in the 32. The value must have no bits set at or above length, or
  // they would spoil what follows. Put(1, 1) then Put(1, 2) leaves bits at 3 and count at 3.
  void Put(uint32_t value, int length) {
    bits |= value << count;
    count += length;
    while (count >= 8) {
      out.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  }
  // Turns the code round so that Put, which sends the lowest bit first, sends its highest first:
  // code 6 in 5 bits, 00110, becomes 01100.
  void PutCode(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    Put(reversed, length);
  }
  // Pads the last byte with zero bits. Whatever follows the deflate data is written in whole bytes
  // straight to out, so this must come first.
  void Flush() {
    if (count > 0) out.push_back(static_cast<uint8_t>(bits));
    bits = 0;
    count = 0;
  }
};

// The fixed literal/length code of deflate.
void PutSymbol(BitWriter& bits, int symbol) {
  // Tested in ascending order, so each branch needs only its upper bound. The code length differs
  // by range: literal 65 goes out as 0x71 in 8 bits, the end mark 256 as seven zero bits.
  if (symbol < 144) {
    bits.PutCode(0x30 + static_cast<uint32_t>(symbol), 8);
  } else if (symbol < 256) {
    bits.PutCode(0x190 + static_cast<uint32_t>(symbol - 144), 9);
  } else if (symbol < 280) {
    bits.PutCode(static_cast<uint32_t>(symbol - 256), 7);
  } else {
    bits.PutCode(0xC0 + static_cast<uint32_t>(symbol - 280), 8);
  }
}

// Entry i is the shortest length that symbol 257 + i stands for; kLengthExtra[i] bits after the
// symbol say how much longer the match is. 258 has an entry of its own without extra bits.
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                    4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                    9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr size_t kLongestMatch = 258;
constexpr size_t kFarthestMatch = 32768;

// Takes lengths of 3 to 258 and distances of 1 to 32768; a smaller one would run the searches off
// the front of the tables. Length 20 finds base 19 at index 12: symbol 269, then 1 in two extra
// bits. Distance 961 finds base 769 at index 19: code 19, then 192 in eight extra bits.
void PutMatch(BitWriter& bits, size_t length, size_t distance) {
  size_t code = kLengthBase.size() - 1;
  while (kLengthBase[code] > length) --code;
  PutSymbol(bits, 257 + static_cast<int>(code));
  bits.Put(static_cast<uint32_t>(length - kLengthBase[code]), kLengthExtra[code]);
  code = kDistanceBase.size() - 1;
  while (kDistanceBase[code] > distance) --code;
  // The distance code is a Huffman code and goes through PutCode; its extra bits are a plain
  // number and go through Put.
  bits.PutCode(static_cast<uint32_t>(code), 5);
  bits.Put(static_cast<uint32_t>(distance - kDistanceBase[code]), kDistanceExtra[code]);
}

size_t MatchLength(const std::vector<uint8_t>& data, size_t at, size_t distance) {
  // A distance reaching back before the start of the data counts as no match, which also keeps the
  // index below from wrapping.
  if (distance > at || distance > kFarthestMatch) return 0;
  // A match may be longer than its distance, since it is copied byte by byte and reads what it has
  // just written: five equal bytes become one literal and a match of length 4 at distance 1.
  const size_t most = std::min(kLongestMatch, data.size() - at);
  size_t length = 0;
  while (length < most && data[at + length] == data[at + length - distance]) ++length;
  return length;
}

uint32_t Adler32(const std::vector<uint8_t>& data) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    // Reducing at every byte keeps both sums below 65521, so each fits its 16-bit half of the
    // result.
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// rowBytes is the full step from one row to the next, filter byte included, so that this distance
// lands on the same column in the row above. The data must already be filtered.
std::vector<uint8_t> Zlib(const std::vector<uint8_t>& data, size_t rowBytes) {
  // The zlib header: deflate with a 32768-byte window, the reach kFarthestMatch allows.
  std::vector<uint8_t> out = {0x78, 0x01};
  BitWriter bits{out};
  bits.Put(1, 1);  // the last block
  bits.Put(1, 2);  // of fixed codes
  const size_t distances[] = {1, 3, rowBytes};
  for (size_t at = 0; at < data.size();) {
    size_t best = 0, bestDistance = 0;
    for (size_t distance : distances) {
      const size_t length = MatchLength(data, at, distance);
      // On a tie the distance listed first stays; 1 and 3 cost no extra bits, a row's distance
      // usually does.
      if (length > best) {
        best = length;
        bestDistance = distance;
      }
    }
    // Deflate has no match shorter than 3, so one or two repeated bytes go out as literals.
    if (best >= 3) {
      PutMatch(bits, best, bestDistance);
      at += best;
    } else {
      PutSymbol(bits, data[at]);
      ++at;
    }
  }
  // The end of the block, needed even when there was no data.
  PutSymbol(bits, 256);
  bits.Flush();
  // Taken over the data before compression, and stored highest byte first, unlike the deflate
  // bits.
  const uint32_t adler = Adler32(data);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(adler >> shift));
  return out;
}

// Inverted on the way in and out, so a result passed back as crc carries on over the next piece; 0
// starts afresh.
uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc = 0) {
  // Built once, at the first call: entry n is what eight single-bit steps make of the byte n, so
  // the loop below takes a whole byte per lookup.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& body) {
  PutBigEndian(out, static_cast<uint32_t>(body.size()));
  // The checksum covers the type and the body but not the length, so the start is marked after the
  // length is written. It is an offset because the inserts may move the buffer.
  const size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBigEndian(out, Crc32(out.data() + start, out.size() - start));
}

// Each row with the filter (none, the pixel to the left, the row above) that leaves the
// smallest values, the usual guess at what compresses best.
std::vector<uint8_t> FilteredRows(const RgbImage& image) {
  const size_t stride = static_cast<size_t>(image.width) * 3;
  std::vector<uint8_t> out;
  out.reserve((stride + 1) * static_cast<size_t>(image.height));
  std::vector<uint8_t> candidate[3];
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = image.rgb.data() + stride * static_cast<size_t>(y);
    // Above the first row PNG counts zeros, so there filter 2 gives the same bytes as filter 0,
    // and the tie goes to 0.
    const uint8_t* above = y > 0 ? row - stride : nullptr;
    long bestCost = -1;
    int best = 0;
    // The loop's number is also PNG's own number for the filter, written as the row's first byte.
    for (int filter = 0; filter < 3; ++filter) {
      std::vector<uint8_t>& bytes = candidate[filter];
      bytes.assign(stride, 0);
      long cost = 0;
      for (size_t i = 0; i < stride; ++i) {
        // Predicted from the picture's own bytes, not the filtered ones; three back is the same
        // colour channel of the pixel to the left.
        const uint8_t before = filter == 1   ? (i >= 3 ? row[i - 3] : 0)
                               : filter == 2 ? (above != nullptr ? above[i] : 0)
                                             : 0;
        // Wraps modulo 256, as the reader's addition does: 10 after 250 is stored as 16, and 250 +
        // 16 gives 10 again.
        bytes[i] = static_cast<uint8_t>(row[i] - before);
        // Weighed as a signed byte, so a step down by one, stored as 255, costs 1 and not 255.
        cost += std::abs(static_cast<int8_t>(bytes[i]));
      }
      if (bestCost < 0 || cost < bestCost) {
        bestCost = cost;
        best = filter;
      }
    }
    out.push_back(static_cast<uint8_t>(best));
    out.insert(out.end(), candidate[best].begin(), candidate[best].end());
  }
  return out;
}

}  // namespace

std::vector<uint8_t> EncodeRgbPng(const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.width > 1 << 16 || image.height > 1 << 16 ||
      image.rgb.size() !=
          static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3) {
    return {};
  }
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(image.width));
  PutBigEndian(header, static_cast<uint32_t>(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits a sample, RGB, no interlace
  PutChunk(out, "IHDR", header);
  // The extra byte is the filter number that FilteredRows puts before each row.
  PutChunk(out, "IDAT", Zlib(FilteredRows(image), static_cast<size_t>(image.width) * 3 + 1));
  PutChunk(out, "IEND", {});
  return out;
}

std::vector<uint8_t> EncodeIndexedPng(const IndexedImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.width > 1 << 16 || image.height > 1 << 16 ||
      image.colours.empty() || image.colours.size() > 256 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    return {};
  }
  // Sixteen colours are as many as a four-bit index can tell apart.
  const bool packed = image.colours.size() <= 16;
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(image.width));
  PutBigEndian(header, static_cast<uint32_t>(image.height));
  // Four or eight bits a pixel, palette colours, no interlace.
  header.insert(header.end(), {static_cast<uint8_t>(packed ? 4 : 8), 3, 0, 0, 0});
  PutChunk(out, "IHDR", header);
  std::vector<uint8_t> palette;
  for (const uint32_t colour : image.colours) {
    palette.insert(palette.end(),
                   {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                    static_cast<uint8_t>(colour)});
  }
  PutChunk(out, "PLTE", palette);
  // An odd width rounds up to a whole byte: 5 pixels take 3 bytes when packed.
  const size_t rowBytes = packed ? (static_cast<size_t>(image.width) + 1) / 2 : image.width;
  std::vector<uint8_t> rows;
  rows.reserve((rowBytes + 1) * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    rows.push_back(0);  // no filter: runs of one index compress by themselves
    const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * image.width;
    for (int x = 0; x < image.width; x += packed ? 2 : 1) {
      if (!packed) {
        rows.push_back(row[x]);
      } else {
        // The left pixel takes the high half of the byte: indices 3 and 10 make 0x3A. The last
        // pixel of an odd row is paired with 0.
        const uint8_t low = x + 1 < image.width ? row[x + 1] & 15 : 0;
        rows.push_back(static_cast<uint8_t>((row[x] & 15) << 4 | low));
      }
    }
  }
  PutChunk(out, "IDAT", Zlib(rows, rowBytes + 1));
  PutChunk(out, "IEND", {});
  return out;
}

bool WriteIndexedPng(const IndexedImage& image, const std::string& path, std::string& error) {
  const std::vector<uint8_t> bytes = EncodeIndexedPng(image);
  // A real file has at least its signature, so empty bytes can only mean the encoder refused the
  // picture; path is not touched then.
  if (bytes.empty()) {
    error = "cannot write " + path + ": the picture has no pixels or more than 256 colours";
    return false;
  }
  return WriteWholeFile(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

bool WriteIndexedPng(const IndexedImage& image, const std::string& path) {
  std::string ignored;
  return WriteIndexedPng(image, path, ignored);
}
