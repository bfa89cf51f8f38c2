#include "bench_pictures.h"

#include <map>

namespace plexa::bench {

namespace {

std::map<unsigned, Bitmap>& made_pictures() {
    static std::map<unsigned, Bitmap> made;
    return made;
}

} // namespace

void forget_camera_pictures() {
    made_pictures().clear();
}

const Bitmap& camera_picture(unsigned seed) {
    std::map<unsigned, Bitmap>& made = made_pictures();
    auto found = made.find(seed);
    if (found == made.end()) {
        Bitmap picture(camera_width, camera_height);
        for (int row = 0; row < picture.height(); ++row) {
            std::uint8_t* bytes = picture.scan_line(row);
            for (std::size_t i = 0; i < picture.row_bytes(); ++i) {
                bytes[i] = static_cast<std::uint8_t>(i * 7 + row * 13 + seed * 101);
            }
        }
        found = made.emplace(seed, std::move(picture)).first;
    }
    return found->second;
}

} // namespace plexa::bench
