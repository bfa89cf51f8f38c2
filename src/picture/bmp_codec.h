#pragma once

#include "picture/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plexa {

// Decodes a whole BMP file held in memory into a 24-bit picture. The header is validated in full
// before anything is allocated; a malformed, truncated or hostile file is an error and `picture`
// is left as it was.
void decode_bmp(const std::uint8_t* bytes, std::size_t size, Bitmap& picture);

void read_bmp_file(const std::string& path, Bitmap& picture);

// The uncompressed 24-bit bitmap file of `picture`: 14-byte file header, 40-byte information
// header, no colour table, rows bottom-up padded to 4 bytes.
std::vector<std::uint8_t> encode_bmp(const Bitmap& picture);

// write_bmp_file (picture_file.h) writes the same bytes atomically.

} // namespace plexa
