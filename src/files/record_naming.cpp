#include "files/record_naming.h"

#include "platform/core/native_path.h"

namespace plexa {

split_path_result split_path(const std::string& path) {
    const auto last = path.rfind(path_separator);
    if (last == std::string::npos) {
        return {"", path.empty() ? no_name : path};
    }
    std::string name = path.substr(last + 1);
    if (name.empty()) {
        name = no_name;
    }
    return {path.substr(0, last + 1), std::move(name)};
}

std::string output_name(const std::string& left_name) {
    std::string name = left_name;
    const auto first_dot = name.find('.');
    name.insert(first_dot == std::string::npos ? name.size() : first_dot, output_suffix);
    return name;
}

record_names make_record_names(const std::string& left_path, const std::string& right_path) {
    auto left = split_path(left_path);
    auto right = split_path(right_path);
    record_names names;
    names.output_folder = left.folder;
    names.output_name = output_name(left.name);
    names.left_folder = std::move(left.folder);
    names.left_name = std::move(left.name);
    names.right_folder = std::move(right.folder);
    names.right_name = std::move(right.name);
    return names;
}

} // namespace plexa
