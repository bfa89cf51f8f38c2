#pragma once

#include "picture/bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plexa::testing {

// How far a decoded picture lies from the one that was encoded.
struct difference {
    double mean = 0;
    int largest = 0;
};

// `rgba` holds 4 bytes a pixel in red, green, blue, alpha order.
difference compare(const Bitmap& picture, const std::uint8_t* rgba);

// A GIF file as giflib reads it; a file that does not decode is a test failure.
struct gif_frames {
    std::vector<std::vector<std::uint8_t>> rgba;
    std::vector<int> delays;        // hundredths
    std::vector<bool> own_palette;  // whether each frame has a palette of its own
    std::vector<int> palette_sizes; // of the palette each frame is shown with
    bool loops_for_ever = false;
    int width = 0;
    int height = 0;
};
gif_frames read_gif(const std::string& path);

// A WebP file, animated or still, as libwebp's demuxer reads it; a file that does not decode is
// a test failure.
struct webp_frames {
    std::vector<std::vector<std::uint8_t>> rgba;
    std::vector<int> timestamps; // when each frame ends, in ms
    std::uint32_t loop_count = 1;
    int width = 0;
    int height = 0;
};
webp_frames read_webp(const std::string& path);

} // namespace plexa::testing
