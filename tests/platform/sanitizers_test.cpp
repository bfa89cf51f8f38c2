#include "platform/core/sanitizers.h"

#include <gtest/gtest.h>

#include <string>

namespace plexa {
namespace {

// The guards that keep uninstrumented libraries on one thread must see every build that
// ThreadSanitizer checks, whichever compiler made it.
TEST(sanitizers, a_thread_sanitizer_build_is_known_as_one) {
    EXPECT_EQ(built_for_thread_sanitizer, std::string(PLEXA_SANITIZE_SETTING) == "thread");
}

} // namespace
} // namespace plexa
