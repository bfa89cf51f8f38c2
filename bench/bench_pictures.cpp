#include "bench_pictures.h"

#include <map>

namespace plexa::bench {

Bitmap new_camera_picture(unsigned seed) {
    Bitmap picture(camera_width, camera_height);
    for (int row = 0; row < picture.height(); ++row) {
        std::uint8_t* bytes = picture.scan_line(row);
        for (std::size_t i = 0; i < picture.row_bytes(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 7 + row * 13 + seed * 101);
        }
    }
    return picture;
}

const Bitmap& camera_picture(unsigned seed) {
    static std::map<unsigned, Bitmap> made;
    auto found = made.find(seed);
    if (found == made.end()) {
        found = made.emplace(seed, new_camera_picture(seed)).first;
    }
    return found->second;
}

} // namespace plexa::bench
