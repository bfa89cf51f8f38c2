#include "batch/output_naming.h"

#include "compose/output_kind.h"
#include "platform/core/paths.h"
#include "picture/picture_file.h"

namespace plexa {

split_path_result split_path(const std::string& path) {
    path_parts parts = split_at_last_separator(path);
    if (parts.name.empty()) {
        parts.name = no_name;
    }
    return {std::move(parts.folder), std::move(parts.name)};
}

namespace {

// Whether a file under `name` holds what `layout` makes as the name says: a stereo camera file
// is a camera's way of keeping a pair, not a kind to write an anaglyph in, and a name that
// cannot animate holds no wiggle. A name of no known kind keeps it and gets the bitmap.
bool name_holds(const std::string& name, viewing_layout layout) {
    try {
        const output_kind written = output_kind_for(name, layout);
        const picture_kind* named = picture_kind_named(name);
        return written.shows_layout && (named == nullptr || named == written.kind);
    } catch (const output_mismatch&) {
        return false;
    }
}

} // namespace

std::string output_name(const std::string& left_name, viewing_layout layout) {
    std::string name = left_name;
    const auto first_dot = name.find('.');
    name.insert(first_dot == std::string::npos ? name.size() : first_dot, output_suffix);
    if (!name_holds(name, layout)) {
        const auto last_dot = name.rfind('.');
        if (last_dot != std::string::npos && last_dot > name.find(output_suffix)) {
            name.erase(last_dot);
        }
        const std::string_view views = two_views_extension(layout);
        name += views.empty() ? ".jpg" : views;
    }
    return name;
}

record_names make_record_names(const std::string& left_path, const std::string& right_path,
                               viewing_layout layout) {
    auto left = split_path(left_path);
    auto right = split_path(right_path);
    record_names names;
    names.output_folder = left.folder;
    names.output_name = output_name(left.name, layout);
    names.left_folder = std::move(left.folder);
    names.left_name = std::move(left.name);
    names.right_folder = std::move(right.folder);
    names.right_name = std::move(right.name);
    return names;
}

} // namespace plexa
