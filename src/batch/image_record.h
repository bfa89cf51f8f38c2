#pragma once

#include "picture/bitmap.h"

#include <memory>
#include <string>

namespace plexa {

// One batch item: where its two pictures came from, where its anaglyph goes, and the pictures
// it still holds in memory; a picture it does not hold is nullptr and is read from disk again
// when wanted. The main window shares a picture while it shows it, so a record lets go of a
// picture by dropping its pointer, never by changing the picture.
struct image_record {
    std::string left_folder; // ends in path_separator, or is empty
    std::string left_name;
    std::string right_folder;
    std::string right_name;
    std::string output_folder; // always the left folder: the anaglyph lies beside the left picture
    std::string output_name;
    std::shared_ptr<Bitmap> left_picture;
    std::shared_ptr<Bitmap> right_picture;
    std::shared_ptr<Bitmap> result_picture;
    // The result lies written at the output path, so letting it go loses nothing the browser's
    // Save would write.
    bool result_written = false;
};

} // namespace plexa
