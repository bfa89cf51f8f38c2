#pragma once

#include "picture/bitmap.h"
#include "picture/jpeg_segments.h"
#include "picture/stereo_codec.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plexa {

// Reads a picture file into `picture` as 24 bits, the kind chosen by what the file holds, as
// picture_kind_for_reading says: a BMP (our own codec), JPEG, PNG or TIFF file is read whatever
// its name, and the stereo files .mpo and .jps give their left view. A JPEG is turned as its EXIF
// orientation says. A file whose content no kind claims is read as its extension's kind, and
// fails as such; with no known extension it is an unsupported kind. A missing file and a file
// that does not decode are errors with a clear message; `picture` is then left as it was. An empty
// `picture` is decoded into in place, reusing its buffer where it can (resize it to 0 x 0 first
// when its old content need not survive a failure); a non-empty one is replaced only once the new
// picture has decoded in full.
void read_picture_file(const std::string& path, Bitmap& picture);
Bitmap read_picture_file(const std::string& path);

// Stereo files hold a whole pair: .mpo and .jps, regardless of case, and a HEIF file (by its
// content, whatever its name) whose meta box ties two images into a stereo group. A HEIF file
// whose group is damaged counts as one, so that reading it tells what is wrong.
bool is_stereo_file(const std::string& path);

// One view of a picture file, as read_picture_file reads it: the chosen view of a stereo file,
// the picture itself of any other file. So a pair whose left and right name the same stereo
// file reads as that file's two views.
void read_picture_view(const std::string& path, stereo_view view, Bitmap& picture);

// Both views of a stereo file, decoded once; any other file is an error. A spatial photo's
// disparity adjustment comes as the horizontal shift between the views it stands for, in pixels
// of the views, the right one to the right; 0 where the file has none.
struct stereo_file_pair {
    stereo_views views;
    std::int32_t window_shift = 0;
};
stereo_file_pair read_stereo_file_pair(const std::string& path);
stereo_views read_stereo_file(const std::string& path);

// Writes an uncompressed 24-bit Windows bitmap, whatever the name's extension, atomically:
// an error leaves an existing file intact.
void write_bmp_file(const Bitmap& picture, const std::string& path);

// The kinds of picture file the program knows.
enum class picture_format { bmp, png, jpeg, tiff, mpo, jps, gif, webp, heic };

inline constexpr int default_jpeg_quality = 92;
// The qualities the lossy writers take; the command line, the settings file and the writers all
// ask this one test.
constexpr bool is_jpeg_quality(long long quality) { return quality >= 1 && quality <= 100; }

inline constexpr int default_wiggle_frame_ms = 150;
inline constexpr int min_wiggle_ms = 10;
inline constexpr int max_wiggle_ms = 60000;

struct picture_write_options {
    int jpeg_quality = default_jpeg_quality;       // 1 to 100, for WebP and HEIC too
    int wiggle_frame_ms = default_wiggle_frame_ms; // how long each frame of a wiggle shows
    // A spatial photo's horizontal field of view in degrees; 0 for the stated default.
    double spatial_fov_degrees = 0;
};

// What a file of a kind makes of a pair's two views: nothing (it holds one picture), a stereo
// file that keeps them as they are, or an animation that shows them in turn.
enum class two_views_file { none, stereo_pair, animation };

// One kind of picture file: how its files are named, how its content is recognised, how it is
// read and written. Reading picks a kind by content, writing by the name's extension.
struct picture_kind {
    picture_format format;
    // Lower case with the dot, the usual one first.
    std::vector<std::string> extensions;
    // For the file dialogs, which list the kinds one by one.
    const char* description;
    // Whether a file's first bytes are this kind's (a stereo file's are a JPEG's).
    bool (*starts_like)(byte_span first_bytes);
    // Reads `view` of the file (a picture of one view is both) into `picture`; fails with an
    // error that names the file. A picture that fails may be left half made. nullptr for kinds
    // only written, which reading never picks.
    void (*read)(const std::string& path, stereo_view view, Bitmap& picture);
    // The bytes of a file of this kind, the picture not empty; nullptr for kinds only read.
    std::vector<std::uint8_t> (*encode)(const Bitmap& picture, const picture_write_options& options,
                                        unsigned threads);
    // Whether a file of this kind is whole, not cut short by a killed write or a full disk,
    // from its `size` and its first and last bytes (up to picture_file_end_bytes each).
    bool (*looks_whole)(const std::string& path, byte_span head, byte_span tail,
                        std::uint64_t size);
    two_views_file views = two_views_file::none;
    // The bytes of a file of both views (of one size, not empty); nullptr where views is none.
    std::vector<std::uint8_t> (*encode_views)(const Bitmap& left, const Bitmap& right,
                                              const picture_write_options& options,
                                              unsigned threads) = nullptr;
};

// How many bytes at each end of a file picture_kind::looks_whole is given.
inline constexpr std::size_t picture_file_end_bytes = 2048;

// Every kind, in the order the file dialogs show them.
const std::vector<picture_kind>& picture_kinds();

// The kind whose extensions hold the name's, regardless of case; nullptr when none does.
const picture_kind* picture_kind_named(const std::string& path);

// The kind a file is read as, among the kinds read: the one its first bytes belong to. Where kinds
// share their first bytes (a JPEG and the stereo files made of JPEGs) the name's extension chooses
// among them, and a name with a stereo file's extension stays one whatever the file holds. Content
// that no kind claims gives the kind of the name's extension, or nullptr.
const picture_kind* picture_kind_for_reading(const std::string& path, byte_span first_bytes);

// The kind a name asks for by its extension, regardless of case: .png, .jpg or .jpeg, .tif or
// .tiff, .gif, .webp. Any other extension, and a name without one, ask for the bitmap.
picture_format picture_format_for(const std::string& path);

// Whether the file at `path` is a whole picture file of a kind the program reads or writes (an
// MPO and a wiggle among them), judged from its size, its first and its last bytes, never by
// decoding it (a TIFF file excepted, whose parts may lie anywhere). A file that cannot be read
// is not.
bool picture_file_is_whole(const std::string& path);

// Writes `picture` under `path` (exactly that name: adding an extension is the caller's choice)
// in the kind picture_format_for gives: the bitmap of write_bmp_file byte for byte, 8-bit RGB PNG,
// 4:4:4 JPEG at options.jpeg_quality, 8-bit RGB TIFF, a GIF with a palette made for the picture,
// or a lossy WebP at options.jpeg_quality. A picture too large for its kind (a GIF side above
// 65535 pixels, a WebP side above 16383) is an error that names the limit. Atomic like
// write_bmp_file: when the encoder or the file system fails, no file is left behind (an existing
// one stays intact) and the message names the file. Only the bitmap can hold an empty picture. A
// JPEG is encoded on up to `threads` threads, with the same bytes whatever their number.
void write_picture_file(const Bitmap& picture, const std::string& path,
                        const picture_write_options& options = {}, unsigned threads = 1);

// The kind a file is written as: the kind of its name's extension where that kind is written,
// the bitmap for any other name.
const picture_kind& picture_kind_written(const std::string& path);

// Whether `path` names a kind that holds a pair's two views and never one picture (.mpo,
// regardless of case), so that write_stereo_pair_file makes it whatever is asked.
bool holds_stereo_pair(const std::string& path);

// Writes the two views of a pair (of one size, not empty) in one file of the kind its name's
// extension names, atomically as write_picture_file does: .mpo gives a stereo camera file (the
// two as 4:4:4 JPEGs at options.jpeg_quality, with the Multi-Picture index that cameras and 3D
// frames and TVs read); .gif and .webp give a wiggle, an endlessly looping animation of the left
// view and then the right one, options.wiggle_frame_ms each (the GIF with a palette of its own for
// each frame, the WebP's frames lossy at options.jpeg_quality and encoded side by side on up to
// `threads` threads), within the kind's limits on size as for write_picture_file. A name whose
// kind holds no two views is an error.
void write_stereo_pair_file(const Bitmap& left, const Bitmap& right, const std::string& path,
                            const picture_write_options& options = {}, unsigned threads = 1);

// The horizontal field of view of the camera that took the picture in `path`, in degrees, from
// its EXIF focal length in 35 mm terms; nullopt for a file that says nothing of it (or is no
// JPEG, nor a stereo file made of JPEGs).
std::optional<double> picture_file_horizontal_fov(const std::string& path);

// The extensions read_picture_file knows, lower case with their dot, for the file dialogs; the
// kinds only written are not among them.
const std::vector<std::string>& readable_picture_extensions();

// The extensions of every kind written, of one picture or of two views, likewise.
const std::vector<std::string>& written_picture_extensions();

} // namespace plexa
