#pragma once

namespace plexa::compose_messages {

inline constexpr const char* method_needs_red_cyan =
    "The colour method %s is made for red/cyan glasses only";

// Followed by the file's name.
inline constexpr const char* wiggle_needs_animation =
    "A wiggle is an animation: it goes into a .gif or .webp file, not \"%s\"";

inline constexpr const char* spatial_needs_heic =
    "A spatial photo is a HEIC file: it goes into a .heic or .heif file, not \"%s\"";

} // namespace plexa::compose_messages
