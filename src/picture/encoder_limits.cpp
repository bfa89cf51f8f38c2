#include "picture/encoder_limits.h"

#include "platform/core/error.h"

#include <string>

namespace plexa {

namespace {

namespace limit_messages {
constexpr const char* too_large = "A %s picture is at most %s x %s pixels, not %s x %s";
constexpr const char* views_differ = "The two views of a wiggle must be of one size";
} // namespace limit_messages

} // namespace

void check_side_limit(const Bitmap& picture, std::int32_t max_side, const char* kind) {
    if (picture.width() > max_side || picture.height() > max_side) {
        const std::string limit = std::to_string(max_side);
        throw error(format_message(limit_messages::too_large,
                                   {kind, limit, limit, std::to_string(picture.width()),
                                    std::to_string(picture.height())}));
    }
}

void check_wiggle_views(const Bitmap& left, const Bitmap& right, std::int32_t max_side,
                        const char* kind) {
    if (left.width() != right.width() || left.height() != right.height() || left.empty()) {
        throw error(limit_messages::views_differ);
    }
    check_side_limit(left, max_side, kind);
}

} // namespace plexa
