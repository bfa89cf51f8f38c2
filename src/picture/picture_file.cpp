#include "picture/picture_file.h"

#include "platform/core/atomic_file.h"
#include "picture/bmp_codec.h"
#include "picture/bmp_header.h"
#include "platform/core/error.h"
#include "picture/exif_camera.h"
#include "picture/exif_orientation.h"
#include "picture/gif_codec.h"
#include "picture/heic_codec.h"
#include "picture/heif_boxes.h"
#include "platform/core/file_io.h"
#include "picture/jpeg_codec.h"
#include "platform/core/native_path.h"
#include "platform/core/paths.h"
#include "picture/png_codec.h"
#include "picture/stereo_codec.h"
#include "picture/tiff_codec.h"
#include "picture/webp_codec.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <system_error>

namespace plexa {

namespace {

namespace picture_messages {
// Followed by the reason.
constexpr const char* cannot_open = "Cannot open file \"%s\". ";
constexpr const char* cannot_read = "Cannot read file \"%s\". ";

constexpr const char* unsupported_kind = "Unsupported picture kind \"%s\"";
constexpr const char* no_extension = "Unsupported picture kind: the name has no extension";
constexpr const char* too_big = "The file is larger than any picture it could hold";
constexpr const char* unexpected_end = "Unexpected end of file";
constexpr const char* not_stereo =
    "Not a stereo file: only .mpo and .jps files and spatial photos (HEIC) hold both views";
// Followed by the reason.
constexpr const char* cannot_write = "Cannot write file \"%s\". ";
constexpr const char* empty_picture = "A picture without pixels can only be written as a bitmap";
constexpr const char* bad_quality = "The JPEG quality must lie between 1 and 100, not %s";
constexpr const char* not_two_views =
    "Two views go into an .mpo or .heic file (a stereo pair) or a .gif or .webp one (a wiggle), "
    "not a %s file";
} // namespace picture_messages

// A compressed file this long could only be a picture beyond Bitmap::max_pixels (16-bit RGBA
// PNG stored without compression, with room to spare).
constexpr std::uint64_t max_compressed_file = Bitmap::max_pixels * 10;

[[noreturn]] void fail(const char* message, const std::string& path, const std::string& why) {
    throw file_error(path, format_message(message, path) + why);
}

std::string lower_extension(const std::string& path) {
    const std::string name = to_utf8(to_native_path(path).filename());
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : ascii_lower(name.substr(dot));
}

std::vector<std::uint8_t> read_whole_file(const std::string& path) {
    const opened_file file = open_regular_file(path);
    if (file.stream == nullptr) {
        fail(picture_messages::cannot_open, path, file.failure.message());
    }
    std::error_code failure;
    const std::uint64_t size = std::filesystem::file_size(to_native_path(path), failure);
    if (failure) {
        fail(picture_messages::cannot_open, path, failure.message());
    }
    if (size > max_compressed_file) {
        fail(picture_messages::cannot_read, path, picture_messages::too_big);
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.stream.get()) != bytes.size()) {
        fail(picture_messages::cannot_read, path, picture_messages::unexpected_end);
    }
    return bytes;
}

// `picture` must come out of a failed load as it went in. Decoding into a fresh picture and
// swapping costs a new buffer (and its page faults) on every load, so an empty picture, which
// has nothing to lose, is decoded into directly and only emptied again on failure.
template <typename Load> void load_keeping_picture_on_failure(Bitmap& picture, Load&& load) {
    if (picture.empty()) {
        try {
            load(picture);
        } catch (...) {
            picture.resize(0, 0);
            throw;
        }
        return;
    }
    Bitmap loaded;
    load(loaded);
    picture.swap(loaded);
}

// Up to `count` bytes from `offset` on, fewer where the file ends; nothing when it cannot be read.
std::vector<std::uint8_t> bytes_at(std::FILE* stream, std::uint64_t offset, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
#ifdef _WIN32
    const bool moved = _fseeki64(stream, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    const bool moved = fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
    bytes.resize(moved ? std::fread(bytes.data(), 1, count, stream) : 0);
    return bytes;
}

// Enough of a file's start for every kind's test of its first bytes.
constexpr std::size_t first_bytes_tested = 12;

// Enough of an MPO file's start for the segments a camera puts before the Multi-Picture index
// (at most 64 KB each).
constexpr std::size_t mpo_header_bytes = std::size_t{256} << 10;

// ---------------------------------------------------------------------------------------------
// The kinds' tests, readers, writers and checks of wholeness.

bool starts_with_bytes(byte_span bytes, std::initializer_list<std::uint8_t> expected) {
    return bytes.size() >= expected.size() &&
           std::equal(expected.begin(), expected.end(), bytes.begin());
}

bool starts_like_bmp(byte_span bytes) {
    return starts_with_bytes(bytes, {'B', 'M'});
}

bool starts_like_jpeg(byte_span bytes) {
    return starts_with_bytes(bytes, {0xFF, 0xD8, 0xFF});
}

bool starts_like_png(byte_span bytes) {
    return starts_with_bytes(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
}

// Classic and BigTIFF, in either byte order.
bool starts_like_tiff(byte_span bytes) {
    return starts_with_bytes(bytes, {'I', 'I', 42, 0}) ||
           starts_with_bytes(bytes, {'M', 'M', 0, 42}) ||
           starts_with_bytes(bytes, {'I', 'I', 43, 0}) ||
           starts_with_bytes(bytes, {'M', 'M', 0, 43});
}

bool starts_like_gif(byte_span bytes) {
    return starts_with_bytes(bytes, {'G', 'I', 'F', '8', '7', 'a'}) ||
           starts_with_bytes(bytes, {'G', 'I', 'F', '8', '9', 'a'});
}

// A RIFF file holding WebP: "RIFF", the size of what follows, "WEBP".
bool starts_like_webp(byte_span bytes) {
    return bytes.size() >= 12 && starts_with_bytes(bytes, {'R', 'I', 'F', 'F'}) &&
           std::equal(bytes.begin() + 8, bytes.begin() + 12, "WEBP");
}

void read_bmp_kind(const std::string& path, stereo_view, Bitmap& picture) {
    try {
        read_bmp_file(path, picture);
    } catch (const file_error&) {
        throw;
    } catch (const error& failure) {
        fail(picture_messages::cannot_read, path, failure.what());
    }
}

// The whole file decoded in memory; what the decoder finds wrong is told as the file's.
template <typename Decode> auto decode_whole_file(const std::string& path, Decode&& decode) {
    const std::vector<std::uint8_t> bytes = read_whole_file(path);
    try {
        return decode(byte_span(bytes));
    } catch (const error& failure) {
        fail(picture_messages::cannot_read, path, failure.what());
    }
}

template <void (*decode)(const std::uint8_t*, std::size_t, Bitmap&)>
void read_whole_kind(const std::string& path, stereo_view, Bitmap& picture) {
    decode_whole_file(path, [&](byte_span bytes) { decode(bytes.data(), bytes.size(), picture); });
}

template <void (*decode)(byte_span, stereo_view, Bitmap&)>
void read_stereo_kind(const std::string& path, stereo_view view, Bitmap& picture) {
    decode_whole_file(path, [&](byte_span bytes) { decode(bytes, view, picture); });
}

void check_quality(int quality) {
    if (!is_jpeg_quality(quality)) {
        throw error(format_message(picture_messages::bad_quality, std::to_string(quality)));
    }
}

std::vector<std::uint8_t> encode_bmp_kind(const Bitmap& picture, const picture_write_options&,
                                          unsigned) {
    return encode_bmp(picture);
}

std::vector<std::uint8_t> encode_png_kind(const Bitmap& picture, const picture_write_options&,
                                          unsigned) {
    return encode_png(picture);
}

std::vector<std::uint8_t> encode_jpeg_kind(const Bitmap& picture,
                                           const picture_write_options& options, unsigned threads) {
    check_quality(options.jpeg_quality);
    return encode_jpeg(picture, options.jpeg_quality, threads);
}

std::vector<std::uint8_t> encode_tiff_kind(const Bitmap& picture, const picture_write_options&,
                                           unsigned) {
    return encode_tiff(picture);
}

std::vector<std::uint8_t> encode_gif_kind(const Bitmap& picture, const picture_write_options&,
                                          unsigned) {
    return encode_gif(picture);
}

std::vector<std::uint8_t> encode_webp_kind(const Bitmap& picture,
                                           const picture_write_options& options, unsigned) {
    check_quality(options.jpeg_quality);
    return encode_webp(picture, options.jpeg_quality);
}

std::vector<std::uint8_t> encode_mpo_views(const Bitmap& left, const Bitmap& right,
                                           const picture_write_options& options,
                                           unsigned threads) {
    check_quality(options.jpeg_quality);
    return encode_mpo(left, right, options.jpeg_quality, threads);
}

std::vector<std::uint8_t> encode_gif_views(const Bitmap& left, const Bitmap& right,
                                           const picture_write_options& options, unsigned) {
    return encode_gif_wiggle(left, right, options.wiggle_frame_ms);
}

std::vector<std::uint8_t> encode_webp_views(const Bitmap& left, const Bitmap& right,
                                            const picture_write_options& options,
                                            unsigned threads) {
    check_quality(options.jpeg_quality);
    return encode_webp_wiggle(left, right, options.wiggle_frame_ms, options.jpeg_quality,
                              threads);
}

std::vector<std::uint8_t> encode_heic_kind(const Bitmap& picture,
                                           const picture_write_options& options, unsigned) {
    check_quality(options.jpeg_quality);
    return encode_heic(picture, options.jpeg_quality);
}

std::vector<std::uint8_t> encode_heic_views(const Bitmap& left, const Bitmap& right,
                                            const picture_write_options& options, unsigned) {
    check_quality(options.jpeg_quality);
    const double fov = options.spatial_fov_degrees > 0 ? options.spatial_fov_degrees
                                                       : default_horizontal_fov_degrees;
    return encode_spatial_heic(left, right, options.jpeg_quality, {fov, default_baseline_mm, 0});
}

bool ends_with_bytes(byte_span bytes, std::initializer_list<std::uint8_t> expected) {
    return bytes.size() >= expected.size() &&
           std::equal(expected.begin(), expected.end(), bytes.end() - expected.size());
}

bool bmp_looks_whole(const std::string&, byte_span head, byte_span, std::uint64_t size) {
    try {
        // Readers forgive a last row without its padding; a file we wrote has it.
        const bmp_layout layout = parse_bmp_header(head.data(), head.size(), size);
        const std::uint64_t pixel_bytes =
            layout.row_stride != 0 ? layout.row_stride * static_cast<std::uint64_t>(layout.height)
                                   : layout.pixel_bytes;
        return layout.pixel_offset + pixel_bytes <= size;
    } catch (const error&) {
        return false;
    }
}

// Every JPEG, and so the last one of a stereo file, ends in its End Of Image marker.
bool jpeg_looks_whole(const std::string&, byte_span, byte_span tail, std::uint64_t) {
    return ends_with_bytes(tail, {0xFF, 0xD9});
}

// The last chunk, IEND, is always the same twelve bytes.
bool png_looks_whole(const std::string&, byte_span, byte_span tail, std::uint64_t) {
    return ends_with_bytes(tail, {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
}

// An MPO file is JPEGs one after the other; the Multi-Picture index in the first one's header
// says where the last one ends. A header too long for the first bytes is looked for further in.
bool mpo_looks_whole(const std::string& path, byte_span head, byte_span tail, std::uint64_t size) {
    std::optional<std::uint64_t> listed_end = mpo_listed_end(head);
    if (!listed_end && head.size() < size) {
        if (const opened_file file = open_regular_file(path); file.stream != nullptr) {
            listed_end = mpo_listed_end(bytes_at(file.stream.get(), 0, mpo_header_bytes));
        }
    }
    return listed_end && *listed_end <= size && jpeg_looks_whole(path, head, tail, size);
}

// The trailer follows the terminator of the last image's data (or of an extension after it).
bool gif_looks_whole(const std::string&, byte_span, byte_span tail, std::uint64_t) {
    return ends_with_bytes(tail, {0x00, 0x3B});
}

// The RIFF header holds the size of everything after its first eight bytes.
bool webp_looks_whole(const std::string&, byte_span head, byte_span, std::uint64_t size) {
    if (head.size() < 8) {
        return false;
    }
    const std::uint64_t riff_size = std::uint64_t{head[4]} | std::uint64_t{head[5]} << 8 |
                                    std::uint64_t{head[6]} << 16 | std::uint64_t{head[7]} << 24;
    return riff_size + 8 == size;
}

// A TIFF file's directory and strips may lie anywhere in it: only reading it tells.
bool tiff_looks_whole(const std::string& path, byte_span, byte_span, std::uint64_t) {
    try {
        Bitmap picture;
        read_whole_kind<decode_tiff>(path, stereo_view::left, picture);
        return true;
    } catch (const error&) {
        return false;
    }
}

// The top-level boxes of a HEIF file, one header read at a time, so that a large `mdat` costs
// nothing. `visit` gets each box's type, payload offset and payload size and returns whether to
// go on; the return says whether the boxes fill the file exactly.
constexpr int max_top_level_boxes = 4096;
template <typename Visit> bool walk_heif_boxes(std::FILE* stream, std::uint64_t size, Visit&& visit) {
    std::uint64_t at = 0;
    for (int box = 0; box < max_top_level_boxes && at < size; ++box) {
        const std::vector<std::uint8_t> header = bytes_at(stream, at, 16);
        if (header.size() < 8) {
            return false;
        }
        std::uint64_t length = std::uint64_t{header[0]} << 24 | std::uint64_t{header[1]} << 16 |
                               std::uint64_t{header[2]} << 8 | header[3];
        std::uint64_t header_size = 8;
        if (length == 1) {
            if (header.size() < 16) {
                return false;
            }
            length = 0;
            for (int i = 8; i < 16; ++i) {
                length = length << 8 | header[static_cast<std::size_t>(i)];
            }
            header_size = 16;
        } else if (length == 0) {
            length = size - at;
        }
        if (length < header_size || length > size - at) {
            return false;
        }
        const std::string type(header.begin() + 4, header.begin() + 8);
        if (!visit(type, at + header_size, length - header_size)) {
            return true;
        }
        at += length;
    }
    return at == size;
}

bool heic_looks_whole(const std::string& path, byte_span, byte_span, std::uint64_t size) {
    const opened_file file = open_regular_file(path);
    return file.stream != nullptr &&
           walk_heif_boxes(file.stream.get(), size,
                           [](const std::string&, std::uint64_t, std::uint64_t) { return true; });
}

// Whether a HEIF file ties two images into a stereo group; a damaged group or box counts as
// one, for the reader to refuse with its reason.
bool heif_file_is_stereo(const std::string& path) {
    const opened_file file = open_regular_file(path);
    if (file.stream == nullptr) {
        return false;
    }
    std::FILE* const stream = file.stream.get();
    if (!starts_like_heif(bytes_at(stream, 0, first_bytes_tested))) {
        return false;
    }
    std::error_code failure;
    const std::uint64_t size = std::filesystem::file_size(to_native_path(path), failure);
    if (failure) {
        return false;
    }
    std::optional<std::vector<std::uint8_t>> meta;
    const bool whole = walk_heif_boxes(
        stream, size, [&](const std::string& type, std::uint64_t offset, std::uint64_t length) {
            if (type != "meta") {
                return true;
            }
            if (length <= max_compressed_file) {
                meta = bytes_at(stream, offset, static_cast<std::size_t>(length));
            }
            return false;
        });
    if (!meta) {
        return !whole;
    }
    try {
        return find_heif_stereo_pair(*meta).has_value();
    } catch (const error&) {
        return true;
    }
}

bool is_stereo_kind(const picture_kind& kind) {
    return kind.format == picture_format::mpo || kind.format == picture_format::jps;
}

bool is_read(const picture_kind& kind) {
    return kind.read != nullptr;
}

bool is_any(const picture_kind&) {
    return true;
}

// The kind of a file among the `eligible` ones: the one its first bytes belong to, the name's
// extension choosing among kinds that share them; the extension of a stereo file, or of a kind
// only written (nothing else is ever written under it), wins whatever the file holds. Else the
// kind of the name's extension, or nullptr.
const picture_kind* kind_of_file(const std::string& path, byte_span first_bytes,
                                 bool (*eligible)(const picture_kind&)) {
    const picture_kind* named = picture_kind_named(path);
    if (named != nullptr && !eligible(*named)) {
        named = nullptr;
    }
    if (named != nullptr &&
        (is_stereo_kind(*named) || !is_read(*named) || named->starts_like(first_bytes))) {
        return named;
    }
    for (const picture_kind& kind : picture_kinds()) {
        if (eligible(kind) && !is_stereo_kind(kind) && kind.starts_like(first_bytes)) {
            return &kind;
        }
    }
    return named;
}

} // namespace

const std::vector<picture_kind>& picture_kinds() {
    static const std::vector<picture_kind> kinds = {
        {picture_format::bmp,
         {".bmp"},
         "Bitmaps",
         starts_like_bmp,
         read_bmp_kind,
         encode_bmp_kind,
         bmp_looks_whole,
         two_views_file::none,
         nullptr},
        {picture_format::jpeg,
         {".jpg", ".jpeg"},
         "JPEG pictures",
         starts_like_jpeg,
         read_whole_kind<decode_oriented_jpeg>,
         encode_jpeg_kind,
         jpeg_looks_whole,
         two_views_file::none,
         nullptr},
        {picture_format::png,
         {".png"},
         "PNG pictures",
         starts_like_png,
         read_whole_kind<decode_png>,
         encode_png_kind,
         png_looks_whole,
         two_views_file::none,
         nullptr},
        {picture_format::tiff,
         {".tif", ".tiff"},
         "TIFF pictures",
         starts_like_tiff,
         read_whole_kind<decode_tiff>,
         encode_tiff_kind,
         tiff_looks_whole,
         two_views_file::none,
         nullptr},
        {picture_format::mpo,
         {".mpo"},
         "Stereo camera pictures",
         starts_like_jpeg,
         read_stereo_kind<decode_mpo_view>,
         nullptr,
         mpo_looks_whole,
         two_views_file::stereo_pair,
         encode_mpo_views},
        {picture_format::jps,
         {".jps"},
         "Stereo camera pictures",
         starts_like_jpeg,
         read_stereo_kind<decode_jps_view>,
         nullptr,
         jpeg_looks_whole,
         two_views_file::none,
         nullptr},
        {picture_format::gif,
         {".gif"},
         "GIF pictures",
         starts_like_gif,
         nullptr,
         encode_gif_kind,
         gif_looks_whole,
         two_views_file::animation,
         encode_gif_views},
        {picture_format::webp,
         {".webp"},
         "WebP pictures",
         starts_like_webp,
         nullptr,
         encode_webp_kind,
         webp_looks_whole,
         two_views_file::animation,
         encode_webp_views},
        {picture_format::heic,
         {".heic", ".heif"},
         "HEIC pictures",
         starts_like_heif,
         read_stereo_kind<decode_heic_view>,
         encode_heic_kind,
         heic_looks_whole,
         two_views_file::stereo_pair,
         encode_heic_views},
    };
    return kinds;
}

const picture_kind* picture_kind_named(const std::string& path) {
    const std::string extension = lower_extension(path);
    for (const picture_kind& kind : picture_kinds()) {
        if (std::find(kind.extensions.begin(), kind.extensions.end(), extension) !=
            kind.extensions.end()) {
            return &kind;
        }
    }
    return nullptr;
}

const picture_kind* picture_kind_for_reading(const std::string& path, byte_span first_bytes) {
    return kind_of_file(path, first_bytes, is_read);
}

void read_picture_file(const std::string& path, Bitmap& picture) {
    read_picture_view(path, stereo_view::left, picture);
}

bool is_stereo_file(const std::string& path) {
    const picture_kind* named = picture_kind_named(path);
    return (named != nullptr && is_stereo_kind(*named)) || heif_file_is_stereo(path);
}

void read_picture_view(const std::string& path, stereo_view view, Bitmap& picture) {
    // A file that cannot be opened here fails in its kind's reader, with the reason; one that is
    // not a regular file fails here, before anything could wait on it.
    std::vector<std::uint8_t> first_bytes;
    const opened_file file = open_regular_file(path);
    if (file.failure == not_regular_file_reason()) {
        fail(picture_messages::cannot_open, path, file.failure.message());
    }
    if (file.stream != nullptr) {
        first_bytes = bytes_at(file.stream.get(), 0, first_bytes_tested);
    }
    const picture_kind* kind = picture_kind_for_reading(path, first_bytes);
    if (kind == nullptr) {
        const std::string extension = lower_extension(path);
        fail(picture_messages::cannot_read, path,
             extension.empty() ? picture_messages::no_extension
                               : format_message(picture_messages::unsupported_kind, extension));
    }
    load_keeping_picture_on_failure(picture,
                                    [&](Bitmap& target) { kind->read(path, view, target); });
}

Bitmap read_picture_file(const std::string& path) {
    Bitmap picture;
    read_picture_file(path, picture);
    return picture;
}

stereo_file_pair read_stereo_file_pair(const std::string& path) {
    const picture_kind* named = picture_kind_named(path);
    if (named != nullptr && is_stereo_kind(*named)) {
        const bool mpo = named->format == picture_format::mpo;
        return {decode_whole_file(path,
                                  [mpo](byte_span bytes) {
                                      return mpo ? decode_mpo(bytes) : decode_jps(bytes);
                                  }),
                0};
    }
    if (!heif_file_is_stereo(path)) {
        fail(picture_messages::cannot_read, path, picture_messages::not_stereo);
    }
    heic_pair pair = decode_whole_file(path, [](byte_span bytes) { return decode_heic_pair(bytes); });
    const std::int64_t shift =
        std::llround(static_cast<double>(pair.disparity_adjustment.value_or(0)) *
                     pair.views.left.width() / 10000.0);
    return {std::move(pair.views), static_cast<std::int32_t>(shift)};
}

stereo_views read_stereo_file(const std::string& path) {
    return read_stereo_file_pair(path).views;
}

picture_format picture_format_for(const std::string& path) {
    const picture_kind* named = picture_kind_named(path);
    return named != nullptr && named->encode != nullptr ? named->format : picture_format::bmp;
}

namespace {
bool is_written(const picture_kind& kind);
} // namespace

const picture_kind& picture_kind_written(const std::string& path) {
    const picture_kind* named = picture_kind_named(path);
    return named != nullptr && is_written(*named) ? *named : picture_kinds().front();
}

bool picture_file_is_whole(const std::string& path) {
    // A FIFO or a device under the name is no picture file, and must not hold the check up.
    const opened_file file = open_regular_file(path);
    std::error_code failure;
    const std::uint64_t size = std::filesystem::file_size(to_native_path(path), failure);
    if (file.stream == nullptr || failure) {
        return false;
    }
    std::FILE* const stream = file.stream.get();
    const std::vector<std::uint8_t> head = bytes_at(stream, 0, picture_file_end_bytes);
    const std::uint64_t tail_start = size - std::min<std::uint64_t>(size, picture_file_end_bytes);
    const std::vector<std::uint8_t> tail =
        bytes_at(stream, tail_start, static_cast<std::size_t>(size - tail_start));
    const picture_kind* kind = kind_of_file(path, head, is_any);
    return kind != nullptr && kind->starts_like(head) && kind->looks_whole(path, head, tail, size);
}

namespace {

void write_encoded(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    atomic_file file(path);
    file.write(bytes.data(), bytes.size());
    file.commit();
}

} // namespace

void write_picture_file(const Bitmap& picture, const std::string& path,
                        const picture_write_options& options, unsigned threads) {
    const picture_format format = picture_format_for(path);
    // Written as it is encoded, and the one kind that holds a picture without pixels.
    if (format == picture_format::bmp) {
        write_bmp_file(picture, path);
        return;
    }
    // Encoded in full before the file is created, so that a failing encoder leaves nothing.
    std::vector<std::uint8_t> bytes;
    try {
        if (picture.empty()) {
            throw error(picture_messages::empty_picture);
        }
        bytes = picture_kind_named(path)->encode(picture, options, threads);
    } catch (const error& failure) {
        fail(picture_messages::cannot_write, path, failure.what());
    }
    write_encoded(path, bytes);
}

bool holds_stereo_pair(const std::string& path) {
    const picture_kind& kind = picture_kind_written(path);
    return kind.encode == nullptr && kind.encode_views != nullptr;
}

void write_stereo_pair_file(const Bitmap& left, const Bitmap& right, const std::string& path,
                            const picture_write_options& options, unsigned threads) {
    std::vector<std::uint8_t> bytes;
    try {
        if (left.empty() || right.empty()) {
            throw error(picture_messages::empty_picture);
        }
        const picture_kind* kind = picture_kind_named(path);
        if (kind == nullptr || kind->encode_views == nullptr) {
            const std::string extension = lower_extension(path);
            throw error(format_message(picture_messages::not_two_views,
                                       extension.empty() ? "nameless" : extension));
        }
        bytes = kind->encode_views(left, right, options, threads);
    } catch (const error& failure) {
        fail(picture_messages::cannot_write, path, failure.what());
    }
    write_encoded(path, bytes);
}

std::optional<double> picture_file_horizontal_fov(const std::string& path) {
    const opened_file file = open_regular_file(path);
    if (file.stream == nullptr) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> head = bytes_at(file.stream.get(), 0, mpo_header_bytes);
    return starts_like_jpeg(head) ? jpeg_horizontal_fov(head) : std::nullopt;
}

namespace {

bool is_written(const picture_kind& kind) {
    return kind.encode != nullptr || kind.encode_views != nullptr;
}

std::vector<std::string> extensions_of_kinds(bool (*listed)(const picture_kind&)) {
    std::vector<std::string> all;
    for (const picture_kind& kind : picture_kinds()) {
        if (listed(kind)) {
            all.insert(all.end(), kind.extensions.begin(), kind.extensions.end());
        }
    }
    return all;
}

} // namespace

const std::vector<std::string>& readable_picture_extensions() {
    static const std::vector<std::string> extensions = extensions_of_kinds(is_read);
    return extensions;
}

const std::vector<std::string>& written_picture_extensions() {
    static const std::vector<std::string> extensions = extensions_of_kinds(is_written);
    return extensions;
}

} // namespace plexa
