#pragma once

#include "compose/viewing_layout.h"
#include "picture/picture_file.h"
#include "platform/core/error.h"

#include <string>
#include <string_view>

namespace plexa {

// What a file written for a pair holds.
enum class output_holds { picture, stereo_pair, animation };

// What a name and a layout write: the one answer the command line, the batch's names, the
// per-pair step and the window's Export all take.
struct output_kind {
    const picture_kind* kind = nullptr;
    output_holds holds = output_holds::picture;
    // The layout the pair is composed in before it is written: a file of the two views gets them
    // side by side, to be cut in two.
    viewing_layout composed = viewing_layout::anaglyph;
    // False where the file holds the views whatever the layout asked (an .mpo name).
    bool shows_layout = true;
};

// A layout that only a kind of file the name does not name can hold.
class output_mismatch : public error {
public:
    output_mismatch(output_holds needed, const std::string& message)
        : error(message), needed_(needed) {}
    output_holds needed() const { return needed_; }

private:
    output_holds needed_;
};

// The kind written is picture_kind_written's. A kind that holds only the two views (.mpo) holds
// them whatever the layout; a wiggle needs a kind that animates them (.gif, .webp) and a spatial
// photo a kind that keeps them as a stereo pair (.heic, .heif), an output_mismatch otherwise;
// every other layout is one picture of any kind.
output_kind output_kind_for(const std::string& path, viewing_layout layout);

// The extension of the kind a layout of two views is written in by default, ".gif" for a
// wiggle, ".heic" for a spatial photo; empty for the layouts of one picture, which every kind written holds.
std::string_view two_views_extension(viewing_layout layout);

} // namespace plexa
