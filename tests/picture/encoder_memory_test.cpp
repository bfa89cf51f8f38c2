#include "failing_allocations.h"
#include "picture/bitmap.h"
#include "picture/jpeg_codec.h"
#include "picture/png_codec.h"
#include "platform/core/error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace plexa {
namespace {

// Noise compresses badly, so the encoded file outgrows the first buffers the encoders take.
Bitmap noise(int width, int height) {
    std::mt19937 random(5);
    Bitmap picture(width, height);
    for (std::size_t i = 0; i < picture.byte_count(); ++i) {
        picture.data()[i] = static_cast<std::uint8_t>(random());
    }
    return picture;
}

// The encoders' out-of-memory paths jump out of libjpeg and libpng by longjmp. A jump out of a
// live catch block would leave its std::bad_alloc as the exception being handled for good: it
// would still be the current exception once every handler here has ended.
TEST(encoder_memory, running_out_of_memory_is_an_error_and_leaves_no_exception_behind) {
    const Bitmap picture = noise(256, 256);
    const std::vector<std::pair<std::string, std::function<void()>>> encoders = {
        {"jpeg", [&] { encode_jpeg(picture, 95); }},
        {"png", [&] { encode_png(picture); }},
    };
    for (const auto& [name, encode] : encoders) {
        SCOPED_TRACE(name);
        bool failed = false;
        {
            test::failing_allocations out_of_memory(std::size_t{1} << 16);
            try {
                encode();
            } catch (const error&) {
                failed = true;
            }
            EXPECT_GT(out_of_memory.refused(), 0) << "the encoder never asked for a large buffer";
        }
        EXPECT_TRUE(failed);
        EXPECT_EQ(std::current_exception(), nullptr);
        // And the encoder works again once memory is back.
        EXPECT_NO_THROW(encode());
    }
}

} // namespace
} // namespace plexa
