#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace plexa {

// A 24-bit picture: rows from the top, three bytes per pixel in the order blue, green, red,
// rows packed without padding. Width and height are both 0 when it is empty.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(std::int32_t width, std::int32_t height);

    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    ~Bitmap() = default;

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    std::size_t row_bytes() const { return static_cast<std::size_t>(width_) * 3; }
    std::size_t byte_count() const { return row_bytes() * static_cast<std::size_t>(height_); }

    // Changes the size in place. The buffer is kept and reused when it is large enough, so a
    // picture resized to the size it had costs nothing; pixel contents after a resize are
    // unspecified, callers write every pixel they show.
    void resize(std::int32_t width, std::int32_t height);

    // Row `row` from the top; fails with "Scan line index out of range" outside 0 .. height-1.
    std::uint8_t* scan_line(std::int32_t row);
    const std::uint8_t* scan_line(std::int32_t row) const;

    // Unchecked access to all rows at once, for codecs that fill the whole picture.
    std::uint8_t* data() { return pixels_.get(); }
    const std::uint8_t* data() const { return pixels_.get(); }

    // An independent full copy of `other`, reusing this picture's buffer when it is large enough.
    void assign(const Bitmap& other);

    void swap(Bitmap& other) noexcept;

    // Sets every byte of every pixel to `value` (0 gives black).
    void fill(std::uint8_t value);

    // Largest picture any reader accepts: far above any camera, far below what overflows.
    static constexpr std::int64_t max_pixels = std::int64_t{1} << 28;

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    struct buffer_release {
        void operator()(std::uint8_t* pixels) const;
    };

    std::size_t capacity_ = 0;
    std::unique_ptr<std::uint8_t[], buffer_release> pixels_;
};

bool operator==(const Bitmap& a, const Bitmap& b);

} // namespace plexa
