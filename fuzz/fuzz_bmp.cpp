// libFuzzer target for the BMP reader: any input is either refused with our error or decoded,
// and a decoded picture survives a write and a second read unchanged.
#include "platform/core/bitmap.h"
#include "platform/core/bmp_codec.h"
#include "platform/core/error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plexa::Bitmap picture;
    try {
        plexa::decode_bmp(data, size, picture);
    } catch (const plexa::error&) {
        return 0;
    }
    const std::vector<std::uint8_t> file = plexa::encode_bmp(picture);
    plexa::Bitmap again;
    plexa::decode_bmp(file.data(), file.size(), again);
    if (!(again == picture)) {
        std::abort();
    }
    return 0;
}
