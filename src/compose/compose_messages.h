#pragma once

namespace plexa::compose_messages {

inline constexpr const char* method_needs_red_cyan =
    "The colour method %s is made for red/cyan glasses only";

} // namespace plexa::compose_messages
