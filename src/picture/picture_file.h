#pragma once

#include "picture/bitmap.h"
#include "picture/stereo_codec.h"

#include <string>
#include <vector>

namespace plexa {

// Reads a picture file into `picture` as 24 bits, the kind chosen by the file's extension
// regardless of case: .bmp (our own codec), .jpg/.jpeg, .png, .tif/.tiff, and the stereo files
// .mpo and .jps, of which it reads the left view. A JPEG is turned as its EXIF orientation says.
// Any other extension, a missing file and a file that does not decode are errors with a clear
// message; `picture` is then left as it was. An empty `picture` is decoded into in place,
// reusing its buffer where it can (resize it to 0 x 0 first when its old content need not
// survive a failure); a non-empty one is replaced only once the new picture has decoded in full.
void read_picture_file(const std::string& path, Bitmap& picture);
Bitmap read_picture_file(const std::string& path);

// Stereo files hold a whole pair: .mpo and .jps, regardless of case.
bool is_stereo_file(const std::string& path);

// One view of a picture file, as read_picture_file reads it: the chosen view of a stereo file,
// the picture itself of any other file. So a pair whose left and right name the same stereo
// file reads as that file's two views.
void read_picture_view(const std::string& path, stereo_view view, Bitmap& picture);

// Both views of a stereo file, decoded once; any other file is an error.
stereo_views read_stereo_file(const std::string& path);

// Writes an uncompressed 24-bit Windows bitmap, whatever the name's extension, atomically:
// an error leaves an existing file intact.
void write_bmp_file(const Bitmap& picture, const std::string& path);

// The kinds of file write_picture_file makes.
enum class picture_format { bmp, png, jpeg, tiff };

// The kind a name asks for by its extension, regardless of case: .png, .jpg or .jpeg, .tif or
// .tiff. Any other extension, and a name without one, ask for the bitmap.
picture_format picture_format_for(const std::string& path);

inline constexpr int default_jpeg_quality = 92;

inline constexpr int default_wiggle_frame_ms = 150;
inline constexpr int min_wiggle_ms = 10;
inline constexpr int max_wiggle_ms = 60000;

struct picture_write_options {
    int jpeg_quality = default_jpeg_quality;       // 1 to 100
    int wiggle_frame_ms = default_wiggle_frame_ms; // how long each frame of a wiggle shows
};

// Writes `picture` under `path` (exactly that name: adding an extension is the caller's choice)
// in the kind picture_format_for gives: the bitmap of write_bmp_file byte for byte, 8-bit RGB PNG,
// 4:4:4 JPEG at options.jpeg_quality, or 8-bit RGB TIFF. Atomic like write_bmp_file: when the
// encoder or the file system fails, no file is left behind (an existing one stays intact) and
// the message names the file. Only the bitmap can hold an empty picture. A JPEG is encoded on
// up to `threads` threads, with the same bytes whatever their number.
void write_picture_file(const Bitmap& picture, const std::string& path,
                        const picture_write_options& options = {}, unsigned threads = 1);

// Whether `path` names a stereo camera file (.mpo, regardless of case), which
// write_stereo_pair_file makes of the two views rather than of one picture.
bool holds_stereo_pair(const std::string& path);

// Writes the two views of a pair (of one size, not empty) in one file, atomically as
// write_picture_file does: .mpo gives a stereo camera file (the two as 4:4:4 JPEGs at
// options.jpeg_quality, with the Multi-Picture index that cameras and 3D frames and TVs read);
// .gif and .webp give a wiggle, an endlessly looping animation of the left view and then the
// right one, options.wiggle_frame_ms each (the GIF with a palette of its own for each frame).
// Any other name is an error.
void write_stereo_pair_file(const Bitmap& left, const Bitmap& right, const std::string& path,
                            const picture_write_options& options = {}, unsigned threads = 1);

// The extensions read_picture_file knows, lower case with their dot, for the file dialogs.
const std::vector<std::string>& readable_picture_extensions();

} // namespace plexa
