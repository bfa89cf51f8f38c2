#include "platform/core/error.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace plexa {
namespace {

std::string detail_of(const std::function<void()>& failing, const std::string& path) {
    try {
        failing();
    } catch (...) {
        return file_failure_detail(path);
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

TEST(error, a_files_failure_detail_gives_its_full_path_then_the_real_reason) {
    const struct {
        const char* name;
        std::function<void()> failing;
        std::string detail;
    } cases[] = {
        {"a file's error names its own file",
         [] { throw file_error("/pictures/b.bmp", "Cannot read file \"/pictures/b.bmp\". Bad"); },
         "/pictures/b.bmp\nCannot read file \"/pictures/b.bmp\". Bad"},
        {"another error", [] { throw error("Integer overflow"); },
         "/pictures/a.bmp\nInteger overflow"},
        {"a failed allocation", [] { throw std::bad_alloc(); },
         "/pictures/a.bmp\nNot enough memory"},
        {"anything else", [] { throw 7; }, "/pictures/a.bmp\nUnknown failure"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(detail_of(each.failing, "/pictures/a.bmp"), each.detail);
    }
}

} // namespace
} // namespace plexa
