#include "batch/pair_list_file.h"

#include "batch/batch_messages.h"
#include "platform/core/error.h"
#include "platform/core/native_path.h"
#include "picture/picture_file.h"
#include "platform/core/text_file.h"
#include "sets/set_file.h"

#include <filesystem>
#include <string_view>

namespace plexa {

namespace {

// `path` as a path from the list's folder, unless it is absolute already. No path stays none,
// so that a line may one day leave out the right picture.
std::string from_folder(const std::filesystem::path& folder, const std::string& path) {
    return path.empty() ? path : to_utf8(folder / to_native_path(path));
}

} // namespace

std::optional<listed_pair> parse_pair_list_line(const std::string& line, const std::string& where) {
    if (line.starts_with('#') || line.find_first_not_of(" \t") == std::string::npos) {
        return std::nullopt;
    }
    std::vector<std::string> paths;
    for (std::size_t start = 0; start <= line.size();) {
        std::size_t tab = line.find('\t', start);
        if (tab == std::string::npos) {
            tab = line.size();
        }
        if (tab > start) {
            paths.push_back(line.substr(start, tab - start));
        }
        start = tab + 1;
    }
    switch (paths.size()) {
    case 2:
        return listed_pair{paths[0], paths[1]};
    case 1: // a stereo file holds both pictures
        if (is_stereo_file(paths[0])) {
            return listed_pair{paths[0], paths[0]};
        }
        throw error(where + ": " + batch_messages::list_one_path);
    default:
        throw error(where + ": " +
                    format_message(batch_messages::list_many_paths, std::to_string(paths.size())));
    }
}

std::vector<listed_pair> parse_pair_list(const std::string& text, const std::string& path) {
    const std::filesystem::path folder = to_native_path(path).parent_path();
    std::vector<listed_pair> pairs;
    std::size_t number = 0;
    std::size_t start = 0;
    // A byte order mark some editors put first is no part of the first path.
    if (std::string_view(text).starts_with("\xEF\xBB\xBF")) {
        start = 3;
    }
    while (start < text.size()) {
        ++number;
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        start = end + 1;
        std::optional<listed_pair> pair;
        try {
            pair = parse_pair_list_line(line, path + ":" + std::to_string(number));
        } catch (const error& wrong) {
            throw file_error(path, wrong.what());
        }
        if (pair) {
            pairs.push_back({from_folder(folder, pair->left), from_folder(folder, pair->right)});
        }
    }
    return pairs;
}

std::vector<listed_pair> read_pair_list_file(const std::string& path) {
    std::vector<listed_pair> pairs;
    if (has_set_extension(path)) {
        const set_contents set = read_named_set_file(path);
        for (const set_entry& entry : set.entries) {
            pairs.push_back({set.folder + entry.left, set.folder + entry.right});
        }
        return pairs;
    }
    return parse_pair_list(read_text_file(path), path);
}

} // namespace plexa
