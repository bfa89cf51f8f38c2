#pragma once

#include "picture/bitmap.h"

#include <memory>
#include <string>

namespace plexa {

// One batch item: where its two pictures came from, where its anaglyph goes, and the pictures
// it still holds in memory. A record owns its pictures; a picture it does not hold is nullptr
// and is read from disk again when wanted.
struct image_record {
    std::string left_folder; // ends in path_separator, or is empty
    std::string left_name;
    std::string right_folder;
    std::string right_name;
    std::string output_folder; // always the left folder: the anaglyph lies beside the left picture
    std::string output_name;
    std::unique_ptr<Bitmap> left_picture;
    std::unique_ptr<Bitmap> right_picture;
    std::unique_ptr<Bitmap> result_picture;
};

} // namespace plexa
