#include "compose/output_kind.h"

#include "compose/compose_messages.h"

namespace plexa {

output_kind output_kind_for(const std::string& path, viewing_layout layout) {
    const picture_kind& kind = picture_kind_written(path);
    const auto views_held = [&kind] {
        return kind.views == two_views_file::animation ? output_holds::animation
                                                       : output_holds::stereo_pair;
    };
    if (kind.encode == nullptr) {
        return {&kind, views_held(), viewing_layout::side_by_side, false};
    }
    if (layout == viewing_layout::wiggle) {
        if (kind.views != two_views_file::animation) {
            throw output_mismatch(output_holds::animation,
                                  format_message(compose_messages::wiggle_needs_animation, path));
        }
        return {&kind, output_holds::animation, layout, true};
    }
    if (layout == viewing_layout::spatial) {
        if (kind.views != two_views_file::stereo_pair) {
            throw output_mismatch(output_holds::stereo_pair,
                                  format_message(compose_messages::spatial_needs_heic, path));
        }
        return {&kind, output_holds::stereo_pair, layout, true};
    }
    return {&kind, output_holds::picture, layout, true};
}

std::string_view two_views_extension(viewing_layout layout) {
    switch (layout) {
    case viewing_layout::wiggle:
        return ".gif";
    case viewing_layout::spatial:
        return ".heic";
    default:
        return "";
    }
}

} // namespace plexa
