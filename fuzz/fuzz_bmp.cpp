// libFuzzer target for the BMP reader. Any input is either refused with our error or decoded;
// reading it from a file gives the same picture or the same refusal as decoding it in memory;
// and a decoded picture survives a write and a second read unchanged.
#include "picture/bitmap.h"
#include "fuzz_check.h"
#include "picture/bmp_codec.h"
#include "platform/core/error.h"
#include "platform/core/file_io.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using plexa::fuzzing::check;

namespace {

// The file reader takes its own path for 24-bit pictures, so it gets every input too, through
// one file of this run's own, removed when the run ends.
class scratch_file {
public:
    scratch_file()
        : path_((std::filesystem::temp_directory_path() /
                 ("fuzz_bmp-" + std::to_string(std::random_device{}()) + ".bmp"))
                    .string()) {}
    ~scratch_file() { plexa::remove_file(path_); }

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const std::string& scratch_path() {
    static const scratch_file file;
    return file.path();
}

std::string read_from_file(const std::uint8_t* data, std::size_t size, plexa::Bitmap& picture) {
    std::FILE* stream = plexa::open_file(scratch_path(), "wb");
    check(stream != nullptr && std::fwrite(data, 1, size, stream) == size);
    std::fclose(stream);
    try {
        plexa::read_bmp_file(scratch_path(), picture);
    } catch (const plexa::error& refusal) {
        return refusal.what();
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plexa::Bitmap picture;
    std::string refusal;
    try {
        plexa::decode_bmp(data, size, picture);
    } catch (const plexa::error& failure) {
        refusal = failure.what();
    }

    plexa::Bitmap from_file;
    check(read_from_file(data, size, from_file) == refusal);
    if (!refusal.empty()) {
        return 0;
    }
    check(from_file == picture);

    const std::vector<std::uint8_t> file = plexa::encode_bmp(picture);
    plexa::Bitmap again;
    plexa::decode_bmp(file.data(), file.size(), again);
    check(again == picture);
    return 0;
}
