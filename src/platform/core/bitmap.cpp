/*
 * Holds a picture as rows of three bytes a pixel in one block, with no gaps between the rows. Only
 * resize() allocates: the sized constructor and every copy go through it, and it takes a new block
 * only when the present one is too small. Moves exchange blocks and leave the source empty.
 */
#include "platform/core/bitmap.h"

#include "platform/core/error.h"

#include <cstring>
#include <utility>

namespace plexa {

Bitmap::Bitmap(std::int32_t width, std::int32_t height) { resize(width, height); }

Bitmap::Bitmap(const Bitmap& other) { assign(other); }

Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this != &other) {
        assign(other);
    }
    return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept { swap(other); }

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this != &other) {
        // The old pixels go to a temporary that frees them here; swapping with other alone would
        // leave them alive in the moved-from bitmap.
        Bitmap released;
        swap(released);
        swap(other);
    }
    return *this;
}

void Bitmap::resize(std::int32_t width, std::int32_t height) {
    // Signs are tested first, as -2 by -3 would pass as 6 pixels. The 64-bit product of two 32-bit
    // sides cannot overflow.
    if (width < 0 || height < 0 || std::int64_t{width} * height > max_pixels) {
        throw error(messages::range_check);
    }
    // A picture without pixels has one form: 0 by 5 becomes 0 by 0, and so equals any other empty
    // one.
    if (width == 0 || height == 0) {
        width = 0;
        height = 0;
    }
    const std::size_t needed = static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height);
    if (needed > capacity_) {
        // Default-initialised: big pictures are always overwritten, zeroing them first would
        // double the cost of every fresh allocation.
        pixels_.reset(new std::uint8_t[needed]);
        // The sizes change only after the allocation has succeeded, so a failed one leaves the
        // bitmap as it was.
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
    // An empty bitmap may have no block, and memcpy must not be given a null pointer even for zero
    // bytes.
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
