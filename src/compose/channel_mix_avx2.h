#pragma once

#include "compose/channel_mix.h"

#include <cstddef>
#include <cstdint>

namespace plexa {

// Only where the build has it (PLEXA_MIX_AVX2) and only on processors that have AVX2: mixes
// whole blocks of sixteen pixels from the start of the rows and returns how many it mixed.
std::size_t mix_sixteen_at_a_time_avx2(const channel_mix& mix, std::uint8_t* out,
                                       const std::uint8_t* left, const std::uint8_t* right,
                                       std::size_t count);

} // namespace plexa
