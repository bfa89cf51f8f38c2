// Reads arbitrary bytes as a set file: reading must never fail, and every pair it lists must
// have its three names, as the browser relies on that.
#include "platform/core/ini_file.h"
#include "sets/set_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto contents = plexa::read_set_file(plexa::ini_file::from_text(text), "/program/");
    if (contents.folder.empty()) {
        std::abort();
    }
    for (const auto& entry : contents.entries) {
        if (entry.main.empty() || entry.left.empty() || entry.right.empty()) {
            std::abort();
        }
    }
    return 0;
}
