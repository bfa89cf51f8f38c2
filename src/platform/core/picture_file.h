#pragma once

#include "platform/core/bitmap.h"
#include "platform/core/stereo_codec.h"

#include <string>
#include <vector>

namespace plexa {

// Reads a picture file into `picture` as 24 bits, the kind chosen by the file's extension
// regardless of case: .bmp (our own codec), .jpg/.jpeg, .png, and the stereo files .mpo and
// .jps, of which it reads the left view. A JPEG is turned as its EXIF orientation says. Any
// other extension, a missing file and a file that does not decode are errors with a clear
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

// The extensions read_picture_file knows, lower case with their dot, for the file dialogs.
const std::vector<std::string>& readable_picture_extensions();

} // namespace plexa
