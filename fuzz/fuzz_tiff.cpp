// libFuzzer target for the TIFF reader. Any input is either refused with our error or decoded,
// and a decoded picture survives our TIFF writer and a second read unchanged.
#include "picture/bitmap.h"
#include "platform/core/error.h"
#include "picture/tiff_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plexa::Bitmap picture;
    try {
        plexa::decode_tiff(data, size, picture);
    } catch (const plexa::error&) {
        return 0;
    }
    if (picture.empty()) {
        return 0;
    }
    const std::vector<std::uint8_t> file = plexa::encode_tiff(picture);
    plexa::Bitmap again;
    plexa::decode_tiff(file.data(), file.size(), again);
    if (!(again == picture)) {
        std::abort();
    }
    return 0;
}
