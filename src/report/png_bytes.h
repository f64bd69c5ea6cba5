// Indexed PNG files made in memory, with no library: the page has none, and a report carries
// its pictures inside itself.
#pragma once

#include <string>

#include "platform/png_image.h"

// The bytes of a PNG of image (at most 256 colours; 16 or fewer are packed four bits a pixel).
// The pixel data is stored, not compressed: a report's pictures are a few hundred kilobytes
// at most, and the encoder stays small enough to trust.
std::string EncodePng(const IndexedImage& image);

// The RFC 4648 base64 of bytes, for a data: URL.
std::string Base64(const std::string& bytes);
