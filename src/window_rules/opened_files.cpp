/*
 * Sorts the names given at start into set files or pictures, refuses a mixture, and leaves the
 * choice of sides to the drop rules.
 */
#include "window_rules/opened_files.h"

#include "platform/core/error.h"
#include "platform/core/paths.h"
#include "sets/set_file.h"

#include <algorithm>

namespace plexa {

opened_files files_to_open(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return {};
    }
    const auto sets = std::count_if(paths.begin(), paths.end(), has_set_extension);
    if (sets == static_cast<std::ptrdiff_t>(paths.size())) {
        return {paths, {}};
    }
    if (sets > 0) {
        throw error(open_messages::sets_apart);
    }
    for (const std::string& path : paths) {
        if (path.empty()) {
            throw error(open_messages::empty_name);
        }
        if (!is_picture_name(path)) {
            throw error(format_message(drop_messages::not_a_picture, bare_name(path)));
        }
    }
    if (paths.size() > 2) {
        throw error(open_messages::one_or_two);
    }
    // At most two paths get this far, and a single one counts as dropped on the left preview, so
    // the drop's own message about the number of pictures cannot appear.
    return {{}, main_window_drop(paths, drop_place::left_preview)};
}

} // namespace plexa
