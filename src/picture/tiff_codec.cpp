#include "picture/tiff_codec.h"

#include "platform/core/error.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include <tiffio.h>

namespace plexa {

namespace {

namespace tiff_messages {
constexpr const char* not_tiff = "Not a TIFF file";
constexpr const char* too_large = "Unsupported TIFF file: more than 268435456 pixels";
constexpr const char* too_short = "Not a TIFF file: too little data for a picture of %s pixels";
constexpr const char* cannot_write = "Cannot write a TIFF file";
} // namespace tiff_messages

// Deflate packs at most 1032 bytes into one and a bilevel picture spends one bit per pixel; twice
// that leeway still keeps a header of a few bytes from asking for gigabytes.
constexpr std::uint64_t max_pixels_per_byte = 16384;

// The file libtiff reads from or writes to, in memory. libtiff reports failures by return
// values, so nothing here needs to unwind through it.
struct memory_file {
    const std::uint8_t* bytes = nullptr; // the file read
    std::vector<std::uint8_t>* written = nullptr;
    std::uint64_t size = 0;
    std::uint64_t at = 0;
    char message[256] = {};
};

memory_file& file_of(thandle_t handle) {
    return *static_cast<memory_file*>(handle);
}

const std::uint8_t* contents(const memory_file& file) {
    return file.written != nullptr ? file.written->data() : file.bytes;
}

tmsize_t read_memory(thandle_t handle, void* target, tmsize_t count) {
    memory_file& file = file_of(handle);
    const std::uint64_t available = file.at < file.size ? file.size - file.at : 0;
    const std::uint64_t done =
        std::min<std::uint64_t>(available, static_cast<std::uint64_t>(count));
    std::memcpy(target, contents(file) + file.at, static_cast<std::size_t>(done));
    file.at += done;
    return static_cast<tmsize_t>(done);
}

tmsize_t write_memory(thandle_t handle, void* source, tmsize_t count) {
    memory_file& file = file_of(handle);
    if (file.written == nullptr) {
        return 0;
    }
    const std::uint64_t end = file.at + static_cast<std::uint64_t>(count);
    try {
        if (end > file.written->size()) {
            file.written->resize(static_cast<std::size_t>(end));
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::memcpy(file.written->data() + file.at, source, static_cast<std::size_t>(count));
    file.at = end;
    file.size = std::max(file.size, end);
    return count;
}

toff_t seek_memory(thandle_t handle, toff_t offset, int whence) {
    memory_file& file = file_of(handle);
    const std::uint64_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.size : 0;
    file.at = base + offset;
    return file.at;
}

int close_memory(thandle_t) {
    return 0;
}

toff_t size_of_memory(thandle_t handle) {
    return file_of(handle).size;
}

int map_memory(thandle_t handle, void** base, toff_t* size) {
    memory_file& file = file_of(handle);
    if (file.written != nullptr) {
        return 0;
    }
    *base = const_cast<std::uint8_t*>(file.bytes);
    *size = file.size;
    return 1;
}

void unmap_memory(thandle_t, void*, toff_t) {}

// Keeps the first error of a file for its message; warnings are nothing the user could act on.
int on_tiff_error(TIFF*, void* user_data, const char*, const char* format, va_list arguments) {
    auto* file = static_cast<memory_file*>(user_data);
    if (file->message[0] == '\0') {
        std::vsnprintf(file->message, sizeof file->message, format, arguments);
    }
    return 1;
}

int on_tiff_warning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Owns an open TIFF handle on the C++ side.
class tiff_handle {
public:
    tiff_handle(memory_file& file, const char* mode) : file_(file) {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (options == nullptr) {
            throw std::bad_alloc();
        }
        TIFFOpenOptionsSetErrorHandlerExtR(options, on_tiff_error, &file);
        TIFFOpenOptionsSetWarningHandlerExtR(options, on_tiff_warning, nullptr);
        // No single buffer beyond what the largest picture needs as 32-bit RGBA.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, Bitmap::max_pixels * 4);
        tiff_ = TIFFClientOpenExt("memory", mode, &file, read_memory, write_memory, seek_memory,
                                  close_memory, size_of_memory, map_memory, unmap_memory, options);
        TIFFOpenOptionsFree(options);
    }
    ~tiff_handle() {
        if (tiff_ != nullptr) {
            TIFFClose(tiff_);
        }
    }
    tiff_handle(const tiff_handle&) = delete;
    tiff_handle& operator=(const tiff_handle&) = delete;

    TIFF* get() const { return tiff_; }
    // Closing writes what is still buffered; its failure is the writer's too.
    bool close() {
        const bool flushed = TIFFFlush(tiff_) == 1;
        TIFFClose(tiff_);
        tiff_ = nullptr;
        return flushed;
    }
    [[noreturn]] void fail(const char* otherwise) const {
        throw error(file_.message[0] != '\0' ? file_.message : otherwise);
    }

private:
    memory_file& file_;
    TIFF* tiff_ = nullptr;
};

template <typename T> T field(TIFF* tiff, ttag_t tag) {
    T value{};
    TIFFGetFieldDefaulted(tiff, tag, &value);
    return value;
}

// Our own files and most others: 8-bit RGB rows, read straight into the picture.
bool plain_rgb(TIFF* tiff) {
    return !TIFFIsTiled(tiff) && field<std::uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE) == 8 &&
           field<std::uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL) == 3 &&
           field<std::uint16_t>(tiff, TIFFTAG_PHOTOMETRIC) == PHOTOMETRIC_RGB &&
           field<std::uint16_t>(tiff, TIFFTAG_PLANARCONFIG) == PLANARCONFIG_CONTIG &&
           field<std::uint16_t>(tiff, TIFFTAG_ORIENTATION) == ORIENTATION_TOPLEFT;
}

void swap_red_and_blue(std::uint8_t* row, std::size_t pixels) {
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
        std::swap(row[pixel * 3], row[pixel * 3 + 2]);
    }
}

} // namespace

void decode_tiff(const std::uint8_t* bytes, std::size_t size, Bitmap& picture) {
    memory_file file;
    file.bytes = bytes;
    file.size = size;
    tiff_handle tiff(file, "r");
    if (tiff.get() == nullptr) {
        tiff.fail(tiff_messages::not_tiff);
    }
    const std::uint64_t width = field<std::uint32_t>(tiff.get(), TIFFTAG_IMAGEWIDTH);
    const std::uint64_t height = field<std::uint32_t>(tiff.get(), TIFFTAG_IMAGELENGTH);
    if (width * height > static_cast<std::uint64_t>(Bitmap::max_pixels)) {
        throw error(tiff_messages::too_large);
    }
    if (width * height > size * max_pixels_per_byte) {
        throw error(format_message(tiff_messages::too_short,
                                   std::to_string(width) + " x " + std::to_string(height)));
    }
    picture.resize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    if (plain_rgb(tiff.get())) {
        for (std::int32_t row = 0; row < picture.height(); ++row) {
            std::uint8_t* line = picture.scan_line(row);
            if (TIFFReadScanline(tiff.get(), line, static_cast<std::uint32_t>(row), 0) != 1) {
                tiff.fail(tiff_messages::not_tiff);
            }
            swap_red_and_blue(line, static_cast<std::size_t>(width));
        }
        return;
    }
    char why[1024] = {};
    if (TIFFRGBAImageOK(tiff.get(), why) != 1) {
        throw error(std::string("Unsupported TIFF file: ") + why);
    }
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width * height));
    if (TIFFReadRGBAImageOriented(tiff.get(), static_cast<std::uint32_t>(width),
                                  static_cast<std::uint32_t>(height), raster.data(),
                                  ORIENTATION_TOPLEFT, 0) != 1) {
        tiff.fail(tiff_messages::not_tiff);
    }
    const std::uint32_t* pixel = raster.data();
    for (std::int32_t row = 0; row < picture.height(); ++row) {
        std::uint8_t* out = picture.scan_line(row);
        for (std::uint64_t column = 0; column < width; ++column, ++pixel, out += 3) {
            out[0] = static_cast<std::uint8_t>(TIFFGetB(*pixel));
            out[1] = static_cast<std::uint8_t>(TIFFGetG(*pixel));
            out[2] = static_cast<std::uint8_t>(TIFFGetR(*pixel));
        }
    }
}

std::vector<std::uint8_t> encode_tiff(const Bitmap& picture) {
    std::vector<std::uint8_t> written;
    memory_file file;
    file.written = &written;
    tiff_handle tiff(file, "w");
    TIFF* out = tiff.get();
    if (out == nullptr) {
        tiff.fail(tiff_messages::cannot_write);
    }
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(picture.width()));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(picture.height()));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(out, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(out, 0));
    std::vector<std::uint8_t> row(picture.row_bytes());
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        std::memcpy(row.data(), picture.scan_line(y), row.size());
        swap_red_and_blue(row.data(), static_cast<std::size_t>(picture.width()));
        if (TIFFWriteScanline(out, row.data(), static_cast<std::uint32_t>(y), 0) != 1) {
            tiff.fail(tiff_messages::cannot_write);
        }
    }
    if (!tiff.close()) {
        tiff.fail(tiff_messages::cannot_write);
    }
    written.resize(static_cast<std::size_t>(file.size));
    return written;
}

} // namespace plexa
