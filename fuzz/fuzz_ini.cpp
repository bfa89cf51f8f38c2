// Parses arbitrary bytes as an INI file, reads and writes in memory, and checks that what is
// written reads back while everything else keeps what the file held.
#include "platform/core/error.h"
#include "fuzz_check.h"
#include "platform/core/ini_file.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using plexa::fuzzing::check;

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(24);
    const std::string key = input.ConsumeRandomLengthString(24);
    const std::string value = input.ConsumeRandomLengthString(48);
    const std::string other_section = input.ConsumeRandomLengthString(24);
    const std::string other_key = input.ConsumeRandomLengthString(24);
    const auto number = input.ConsumeIntegral<std::int32_t>();
    const std::string text = input.ConsumeRemainingBytesAsString();

    auto file = plexa::ini_file::from_text(text);
    check(file.text() == text);
    (void)file.read_integer(section, key, 7);
    (void)file.read_bool(other_section, other_key, true);
    const std::string other_before = file.read_string(other_section, other_key, "\x01missing");

    try {
        file.write_string(section, key, value);
        check(file.read_string(section, key, "\x01missing") == value);
        const auto reread = plexa::ini_file::from_text(file.text());
        check(reread.text() == file.text());
        check(reread.read_string(section, key, "\x01missing") == value);

        const bool same_entry =
            plexa::ini_file::from_text("[" + trimmed(section) + "]\n" + trimmed(key) + "=x\n")
                .read_string(other_section, other_key, "") == "x";
        if (!same_entry) {
            check(reread.read_string(other_section, other_key, "\x01missing") == other_before);
        }

        file.write_integer(section, key, number);
        check(file.read_integer(section, key, number == 0 ? 1 : 0) == number);
        check(plexa::ini_file::from_text(file.text()).read_integer(section, key, 0) == number);
    } catch (const plexa::error&) {
        // Names and values that cannot be written are refused; the file must be unchanged.
        check(file.text() == text);
    }
    return 0;
}
