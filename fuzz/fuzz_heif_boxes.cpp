// libFuzzer target for the HEIF box reader: the top-level walk to the meta box and the stereo
// group inside it. Any input is refused with our error or read; a group read names two
// different items, and the meta box found lies inside the input.
#include "picture/heif_boxes.h"
#include "fuzz_check.h"
#include "platform/core/error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using plexa::fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const plexa::byte_span input(data, size);
    try {
        const auto meta = plexa::find_heif_meta(input, size);
        if (meta) {
            check(meta->offset <= size && meta->size <= size - meta->offset);
        }
    } catch (const plexa::error&) {
    }
    // The input as a meta box's payload, so that the group's own checks are reached at once.
    try {
        const auto pair = plexa::find_heif_stereo_pair(input);
        if (pair) {
            check(pair->left_id != pair->right_id);
        }
    } catch (const plexa::error&) {
    }
    return 0;
}
