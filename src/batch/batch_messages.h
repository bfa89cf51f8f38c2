#pragma once

namespace plexa::batch_messages {

// Followed by the result's size and the corrections, as in "(0x0 red_x=0 red_y=0 ...)".
inline constexpr const char* empty_result =
    "The corrections crop away the whole picture; nothing was written (%s)";

} // namespace plexa::batch_messages
