#pragma once

#include "picture/jpeg_segments.h"

#include <optional>

namespace plexa {

// The camera's horizontal field of view in degrees, from a JPEG's EXIF focal length in 35 mm
// film terms (FocalLengthIn35mmFilm, a frame 36 mm wide); nullopt where the JPEG has none, or 0.
std::optional<double> jpeg_horizontal_fov(byte_span jpeg);

} // namespace plexa
