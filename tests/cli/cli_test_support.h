#pragma once

#include "picture/bitmap.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace plexa::testing {

// A picture whose every byte depends on its place and on `seed`.
Bitmap patterned(std::int32_t width, std::int32_t height, int seed);
// Smooth (no channel wraps round), so JPEG keeps close; coloured enough for every colour method
// and glasses to differ.
Bitmap smooth_patterned(std::int32_t width, std::int32_t height, int seed);

// Every file below `folder`, by its path relative to it, with its bytes.
std::map<std::string, std::string> files_below(const std::filesystem::path& folder);

bool contains(const std::string& text, const std::string& part);
std::size_t count_of(const std::string& text, const std::string& part);

} // namespace plexa::testing
