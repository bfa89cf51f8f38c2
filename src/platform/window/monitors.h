#pragma once

#include "platform/core/geometry.h"

#include <cstdint>
#include <vector>

namespace plexa {

// The monitors the system reports, in its order, each with its full rectangle (task bar
// included) and whether it is the primary one. Qt's screens by default; tests describe their own.
class screen_service {
public:
    virtual ~screen_service() = default;
    virtual std::vector<monitor_info> monitors() const = 0;
    // The primary display's size as the system reports it, for when no monitor says it is
    // primary.
    virtual std::int32_t primary_screen_width() const = 0;
    virtual std::int32_t primary_screen_height() const = 0;
};

screen_service& screen();
// Puts `replacement` in place of Qt's screens until it is called again; nullptr restores Qt's.
// The caller keeps ownership.
void replace_screen(screen_service* replacement);

} // namespace plexa
