#include "batch/output_naming.h"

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

std::string output_name(const std::string& left_name, viewing_layout layout) {
    std::string name = left_name;
    // Stereo files are a camera's way of keeping a pair, not a kind to write an anaglyph in.
    if (is_stereo_file(name)) {
        name.replace(name.rfind('.'), std::string::npos, ".jpg");
    }
    const auto first_dot = name.find('.');
    name.insert(first_dot == std::string::npos ? name.size() : first_dot, output_suffix);
    if (layout == viewing_layout::wiggle && !ascii_lower(name).ends_with(".webp")) {
        const auto last_dot = name.rfind('.');
        if (last_dot != std::string::npos && last_dot > name.find(output_suffix)) {
            name.erase(last_dot);
        }
        name += ".gif";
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
