#include "picture/bitmap.h"

#include "platform/core/error.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace plexa {

namespace {

// Camera pictures are tens of megabytes. Handing a process fresh memory page by page is slow on
// some machines (a 6000 x 4000 picture costs more to fault in than to decode), so large buffers
// are aligned to huge pages and the kernel is asked to back them with those.
constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;
constexpr std::size_t small_alignment = 64;

std::uint8_t* allocate_pixels(std::size_t bytes) {
    const std::size_t alignment = bytes >= huge_page_bytes ? huge_page_bytes : small_alignment;
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
#ifdef _WIN32
    void* block = _aligned_malloc(rounded, alignment);
#else
    void* block = std::aligned_alloc(alignment, rounded);
#endif
    if (block == nullptr) {
        throw std::bad_alloc();
    }
#ifdef __linux__
    if (alignment == huge_page_bytes) {
        // Only advice: without transparent huge pages the buffer simply stays in small pages.
        // The part past the last whole huge page stays in small pages, so that a picture holds
        // no more than its own bytes: a huge page there would be resident in full.
        madvise(block, bytes / huge_page_bytes * huge_page_bytes, MADV_HUGEPAGE);
    }
#endif
    return static_cast<std::uint8_t*>(block);
}

} // namespace

void Bitmap::buffer_release::operator()(std::uint8_t* pixels) const {
#ifdef _WIN32
    _aligned_free(pixels);
#else
    std::free(pixels);
#endif
}

Bitmap::Bitmap(std::int32_t width, std::int32_t height) {
    resize(width, height);
}

Bitmap::Bitmap(const Bitmap& other) {
    assign(other);
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this != &other) {
        assign(other);
    }
    return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept {
    swap(other);
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this != &other) {
        Bitmap released;
        swap(released);
        swap(other);
    }
    return *this;
}

void Bitmap::resize(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0 || std::int64_t{width} * height > max_pixels) {
        throw error(messages::range_check);
    }
    if (width == 0 || height == 0) {
        width = 0;
        height = 0;
    }
    const std::size_t needed =
        static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height);
    if (needed > capacity_) {
        // Not zeroed: big pictures are always overwritten, zeroing them first would double the
        // cost of every fresh allocation.
        pixels_.reset(allocate_pixels(needed));
        capacity_ = needed;
    }
    width_ = width;
    height_ = height;
}

std::uint8_t* Bitmap::scan_line(std::int32_t row) {
    if (row < 0 || row >= height_) {
        throw error(messages::scan_line_out_of_range);
    }
    return pixels_.get() + row_bytes() * static_cast<std::size_t>(row);
}

const std::uint8_t* Bitmap::scan_line(std::int32_t row) const {
    return const_cast<Bitmap*>(this)->scan_line(row);
}

void Bitmap::assign(const Bitmap& other) {
    if (this == &other) {
        return;
    }
    resize(other.width_, other.height_);
    if (other.byte_count() != 0) {
        std::memcpy(pixels_.get(), other.pixels_.get(), other.byte_count());
    }
}

void Bitmap::swap(Bitmap& other) noexcept {
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(capacity_, other.capacity_);
    std::swap(pixels_, other.pixels_);
}

void Bitmap::fill(std::uint8_t value) {
    if (byte_count() != 0) {
        std::memset(pixels_.get(), value, byte_count());
    }
}

bool operator==(const Bitmap& a, const Bitmap& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           (a.byte_count() == 0 || std::memcmp(a.data(), b.data(), a.byte_count()) == 0);
}

} // namespace plexa
