// Reads arbitrary bytes as a list of pairs: a line that is no pair may only fail with the
// program's own error, naming the file, and every pair it yields has its left picture.
#include "batch/pair_list_file.h"
#include "platform/core/error.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& pair : plexa::parse_pair_list(text, "lists/pairs.txt")) {
            if (pair.left.empty()) {
                std::abort();
            }
        }
    } catch (const plexa::file_error&) {
    }
    return 0;
}
