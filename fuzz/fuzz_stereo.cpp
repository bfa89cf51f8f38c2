// libFuzzer target for the camera-file parsers: the EXIF orientation, the Multi-Picture index
// and the two stereo decoders. Any input is refused with our error or read; an orientation is
// always 1 to 8, the views an index gives lie inside the input and start a JPEG, and where the
// index says the last picture ends is no earlier than where those views end.
#include "platform/core/error.h"
#include "fuzz_check.h"
#include "picture/exif_orientation.h"
#include "picture/stereo_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

using plexa::fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const plexa::byte_span input(data, size);
    const int orientation = plexa::jpeg_orientation(input);
    check(orientation >= 1 && orientation <= 8);

    const std::optional<std::uint64_t> listed_end = plexa::mpo_listed_end(input);
    try {
        for (const auto& range : plexa::mpo_view_ranges(input)) {
            check(range.offset <= size && range.size <= size - range.offset);
            check(range.size >= 2 && data[range.offset] == 0xFF && data[range.offset + 1] == 0xD8);
            check(listed_end && *listed_end >= range.offset + range.size);
        }
        plexa::decode_mpo(input);
    } catch (const plexa::error&) {
    }
    try {
        const plexa::stereo_views views = plexa::decode_jps(input);
        check(views.left.width() == views.right.width());
        check(views.left.height() == views.right.height());
    } catch (const plexa::error&) {
    }
    return 0;
}
