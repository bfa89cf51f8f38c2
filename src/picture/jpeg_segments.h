#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace plexa {

using byte_span = std::span<const std::uint8_t>;

// One marker segment of a JPEG's header: its marker (the byte after 0xFF), the offset of the
// 0xFF that starts it, and its payload (after the length).
struct jpeg_segment {
    std::uint8_t marker = 0;
    std::size_t offset = 0;
    byte_span payload;
};

// Visits the segments of a JPEG's header one after the other by their lengths, up to and
// including the first start of scan, until `visit` returns false. Returns the offset just past
// the start-of-scan segment, where the picture data begins, or 0 when the walk stopped before
// it: at a damaged or cut header, an end of image, or by `visit`.
std::size_t walk_header_segments(byte_span jpeg,
                                 const std::function<bool(const jpeg_segment&)>& visit);

// The payload (after the length) of the first application segment APPn of a JPEG's header whose
// payload starts with `signature`, or an empty span when there is none. Only the segments before
// the picture data are looked at, one after the other by their lengths, so markers inside an
// embedded thumbnail are never mistaken for the file's own. A damaged header ends the search.
byte_span find_app_segment(byte_span jpeg, int n, std::string_view signature);

// Reads unsigned integers of a TIFF-style structure (EXIF, Multi-Picture index) in its byte
// order. Every read is checked against the structure's end: an offset outside gives false.
class tiff_reader {
public:
    // `tiff` starts at the byte-order mark ("II" or "MM" followed by 42); false when it is not one.
    bool open(byte_span tiff);

    bool read16(std::uint64_t offset, std::uint32_t& value) const;
    bool read32(std::uint64_t offset, std::uint32_t& value) const;
    // Offset of the first directory, from the header.
    bool first_directory(std::uint32_t& offset) const { return read32(4, offset); }
    // Looks in the directory at `directory` for `tag`, giving the offset of its 12-byte entry.
    bool find_tag(std::uint32_t directory, std::uint32_t tag, std::uint64_t& entry) const;
    // The first value of `tag` in that directory when the tag holds SHORT (16-bit) or LONG
    // (32-bit) values as said; false when it is missing, holds none or holds another type.
    bool short_value(std::uint32_t directory, std::uint32_t tag, std::uint32_t& value) const;
    bool long_value(std::uint32_t directory, std::uint32_t tag, std::uint32_t& value) const;

    std::size_t size() const { return tiff_.size(); }

private:
    // The entry of `tag` when it holds at least one value of `type`.
    bool typed_entry(std::uint32_t directory, std::uint32_t tag, std::uint32_t type,
                     std::uint64_t& entry) const;

    byte_span tiff_;
    bool big_endian_ = false;
};

// Opens `tiff` on the TIFF structure of a JPEG's EXIF segment (APP1); false when the JPEG has
// none or it is not one.
bool open_jpeg_exif(byte_span jpeg, tiff_reader& tiff);

} // namespace plexa
