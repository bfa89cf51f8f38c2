#include "picture/picture_file.h"

#include "platform/core/atomic_file.h"
#include "picture/bmp_codec.h"
#include "platform/core/error.h"
#include "picture/exif_orientation.h"
#include "picture/jpeg_codec.h"
#include "platform/core/native_path.h"
#include "platform/core/paths.h"
#include "picture/png_codec.h"
#include "picture/tiff_codec.h"
#include "picture/wiggle_codec.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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
constexpr const char* not_stereo = "Not a stereo file: only .mpo and .jps files hold both views";
// Followed by the reason.
constexpr const char* cannot_write = "Cannot write file \"%s\". ";
constexpr const char* empty_picture = "A picture without pixels can only be written as a bitmap";
constexpr const char* bad_quality = "The JPEG quality must lie between 1 and 100, not %s";
constexpr const char* not_two_views =
    "Two views go into an .mpo file (a stereo pair) or a .gif or .webp one (a wiggle), not a %s "
    "file";
} // namespace picture_messages

// A compressed file this long could only be a picture beyond Bitmap::max_pixels (16-bit RGBA
// PNG stored without compression, with room to spare).
constexpr std::uint64_t max_compressed_file = Bitmap::max_pixels * 10;

using decoder = std::function<void(const std::uint8_t*, std::size_t, Bitmap&)>;

[[noreturn]] void fail(const char* message, const std::string& path, const std::string& why) {
    throw file_error(path, format_message(message, path) + why);
}

std::string lower_extension(const std::string& path) {
    const std::string name = to_utf8(to_native_path(path).filename());
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : ascii_lower(name.substr(dot));
}

std::vector<std::uint8_t> read_whole_file(const std::string& path) {
    const auto native = to_native_path(path);
    std::error_code failure;
    if (std::filesystem::is_directory(native, failure)) {
        fail(picture_messages::cannot_open, path, std::strerror(EISDIR));
    }
    errno = 0;
    std::ifstream stream(native, std::ios::binary);
    if (!stream) {
        const int reason = errno;
        fail(picture_messages::cannot_open, path,
             reason != 0 ? std::strerror(reason) : std::strerror(ENOENT));
    }
    const std::uint64_t size = std::filesystem::file_size(native, failure);
    if (failure) {
        fail(picture_messages::cannot_open, path, failure.message());
    }
    if (size > max_compressed_file) {
        fail(picture_messages::cannot_read, path, picture_messages::too_big);
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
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

} // namespace

void read_picture_file(const std::string& path, Bitmap& picture) {
    read_picture_view(path, stereo_view::left, picture);
}

bool is_stereo_file(const std::string& path) {
    const std::string extension = lower_extension(path);
    return extension == ".mpo" || extension == ".jps";
}

void read_picture_view(const std::string& path, stereo_view view, Bitmap& picture) {
    const std::string extension = lower_extension(path);
    if (extension == ".bmp") {
        load_keeping_picture_on_failure(picture, [&path](Bitmap& target) {
            try {
                read_bmp_file(path, target);
            } catch (const file_error&) {
                throw;
            } catch (const error& failure) {
                fail(picture_messages::cannot_read, path, failure.what());
            }
        });
        return;
    }

    decoder decode = nullptr;
    if (extension == ".jpg" || extension == ".jpeg") {
        decode = decode_oriented_jpeg;
    } else if (extension == ".mpo") {
        decode = [view](const std::uint8_t* bytes, std::size_t size, Bitmap& target) {
            decode_mpo_view(byte_span(bytes, size), view, target);
        };
    } else if (extension == ".jps") {
        decode = [view](const std::uint8_t* bytes, std::size_t size, Bitmap& target) {
            decode_jps_view(byte_span(bytes, size), view, target);
        };
    } else if (extension == ".png") {
        decode = decode_png;
    } else if (extension == ".tif" || extension == ".tiff") {
        decode = decode_tiff;
    } else if (extension.empty()) {
        fail(picture_messages::cannot_read, path, picture_messages::no_extension);
    } else {
        fail(picture_messages::cannot_read, path,
             format_message(picture_messages::unsupported_kind, extension));
    }
    const std::vector<std::uint8_t> bytes = read_whole_file(path);
    load_keeping_picture_on_failure(picture, [&](Bitmap& target) {
        try {
            decode(bytes.data(), bytes.size(), target);
        } catch (const error& failure) {
            fail(picture_messages::cannot_read, path, failure.what());
        }
    });
}

Bitmap read_picture_file(const std::string& path) {
    Bitmap picture;
    read_picture_file(path, picture);
    return picture;
}

stereo_views read_stereo_file(const std::string& path) {
    if (!is_stereo_file(path)) {
        fail(picture_messages::cannot_read, path, picture_messages::not_stereo);
    }
    const std::vector<std::uint8_t> bytes = read_whole_file(path);
    try {
        return lower_extension(path) == ".mpo" ? decode_mpo(bytes) : decode_jps(bytes);
    } catch (const error& failure) {
        fail(picture_messages::cannot_read, path, failure.what());
    }
}

picture_format picture_format_for(const std::string& path) {
    const std::string extension = lower_extension(path);
    if (extension == ".png") {
        return picture_format::png;
    }
    if (extension == ".jpg" || extension == ".jpeg") {
        return picture_format::jpeg;
    }
    if (extension == ".tif" || extension == ".tiff") {
        return picture_format::tiff;
    }
    return picture_format::bmp;
}

namespace {

void check_quality(int quality) {
    if (quality < 1 || quality > 100) {
        throw error(format_message(picture_messages::bad_quality, std::to_string(quality)));
    }
}

void write_encoded(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    atomic_file file(path);
    file.write(bytes.data(), bytes.size());
    file.commit();
}

} // namespace

void write_picture_file(const Bitmap& picture, const std::string& path,
                        const picture_write_options& options, unsigned threads) {
    const picture_format format = picture_format_for(path);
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
        switch (format) {
        case picture_format::png:
            bytes = encode_png(picture);
            break;
        case picture_format::jpeg:
            check_quality(options.jpeg_quality);
            bytes = encode_jpeg(picture, options.jpeg_quality, threads);
            break;
        case picture_format::tiff:
            bytes = encode_tiff(picture);
            break;
        case picture_format::bmp:
            break;
        }
    } catch (const error& failure) {
        fail(picture_messages::cannot_write, path, failure.what());
    }
    write_encoded(path, bytes);
}

bool holds_stereo_pair(const std::string& path) {
    return lower_extension(path) == ".mpo";
}

void write_stereo_pair_file(const Bitmap& left, const Bitmap& right, const std::string& path,
                            const picture_write_options& options, unsigned threads) {
    const std::string extension = lower_extension(path);
    std::vector<std::uint8_t> bytes;
    try {
        if (left.empty() || right.empty()) {
            throw error(picture_messages::empty_picture);
        }
        if (extension == ".mpo") {
            check_quality(options.jpeg_quality);
            bytes = encode_mpo(left, right, options.jpeg_quality, threads);
        } else if (extension == ".gif") {
            bytes = encode_gif_wiggle(left, right, options.wiggle_frame_ms);
        } else if (extension == ".webp") {
            check_quality(options.jpeg_quality);
            bytes = encode_webp_wiggle(left, right, options.wiggle_frame_ms, options.jpeg_quality);
        } else {
            throw error(format_message(picture_messages::not_two_views,
                                       extension.empty() ? "nameless" : extension));
        }
    } catch (const error& failure) {
        fail(picture_messages::cannot_write, path, failure.what());
    }
    write_encoded(path, bytes);
}

const std::vector<std::string>& readable_picture_extensions() {
    static const std::vector<std::string> extensions = {".bmp", ".jpg",  ".jpeg", ".png",
                                                        ".tif", ".tiff", ".mpo",  ".jps"};
    return extensions;
}

} // namespace plexa
