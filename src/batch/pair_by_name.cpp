#include "batch/pair_by_name.h"

#include "platform/core/native_path.h"
#include "platform/core/paths.h"
#include "picture/picture_file.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace plexa {

namespace {

enum class side { left, right };

struct marker {
    std::string_view suffix;
    side marks;
};

constexpr std::array<marker, 12> markers = {{
    {"_left", side::left},
    {"-left", side::left},
    {".left", side::left},
    {"_right", side::right},
    {"-right", side::right},
    {".right", side::right},
    {"_l", side::left},
    {"-l", side::left},
    {".l", side::left},
    {"_r", side::right},
    {"-r", side::right},
    {".r", side::right},
}};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t name_start(const std::string& path) {
    const auto cut = path.find_last_of(path_separator == '/' ? "/" : "\\/");
    return cut == std::string::npos ? 0 : cut + 1;
}

struct marked_name {
    side marks;
    // Equal for a left picture and its right partner: the folder, the name without the marker's
    // letters (its separator kept), the kind of marker and the extension, in lower case but for
    // the folder.
    std::string partner_key;
};

std::optional<marked_name> marked(const std::string& path) {
    const std::size_t start = name_start(path);
    const std::string name = ascii_lower(path.substr(start));
    const std::size_t dot = name.rfind('.');
    const std::string stem = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    const auto key = [&](std::size_t letters, char kind) {
        return path.substr(0, start) + '\n' + stem.substr(0, stem.size() - letters) + '\n' + kind +
               extension;
    };
    for (const auto& [suffix, marks] : markers) {
        if (stem.ends_with(suffix)) {
            const std::size_t letters = suffix.size() - 1;
            return marked_name{marks, key(letters, letters == 1 ? 'l' : 'w')};
        }
    }
    if (stem.size() >= 2 && is_digit(stem[stem.size() - 2]) &&
        (stem.back() == 'l' || stem.back() == 'r')) {
        return marked_name{stem.back() == 'l' ? side::left : side::right, key(1, 'd')};
    }
    return std::nullopt;
}

// Negative, 0 or positive as `a` sorts before, with or after `b`: runs of digits by their
// value, everything else by character regardless of case.
int compare_names(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            const auto number_at = [](std::string_view text, std::size_t& at) {
                while (at + 1 < text.size() && text[at] == '0' && is_digit(text[at + 1])) {
                    ++at;
                }
                const std::size_t first = at;
                while (at < text.size() && is_digit(text[at])) {
                    ++at;
                }
                return text.substr(first, at - first);
            };
            const std::string_view x = number_at(a, i);
            const std::string_view y = number_at(b, j);
            if (x.size() != y.size()) {
                return x.size() < y.size() ? -1 : 1;
            }
            if (const int order = x.compare(y); order != 0) {
                return order;
            }
            continue;
        }
        if (ascii_lower(a[i]) != ascii_lower(b[j])) {
            return static_cast<unsigned char>(ascii_lower(a[i])) <
                           static_cast<unsigned char>(ascii_lower(b[j]))
                       ? -1
                       : 1;
        }
        ++i;
        ++j;
    }
    return (i < a.size()) - (j < b.size());
}

bool sorts_before(const std::string& a, const std::string& b) {
    const int order = compare_names(std::string_view(a).substr(name_start(a)),
                                    std::string_view(b).substr(name_start(b)));
    return order != 0 ? order < 0 : a < b;
}

} // namespace

name_pairing pair_by_name(const std::vector<std::string>& paths) {
    struct partners {
        std::vector<std::size_t> left;
        std::vector<std::size_t> right;
    };
    std::map<std::string, partners> by_key;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (is_stereo_file(paths[i])) {
            pairs.emplace_back(i, i);
        } else if (const auto name = marked(paths[i])) {
            auto& group = by_key[name->partner_key];
            (name->marks == side::left ? group.left : group.right).push_back(i);
        }
    }
    std::vector<bool> paired(paths.size(), false);
    for (const auto& [key, group] : by_key) {
        for (std::size_t k = 0; k < std::min(group.left.size(), group.right.size()); ++k) {
            pairs.emplace_back(group.left[k], group.right[k]);
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(), [&paths](const auto& a, const auto& b) {
        return sorts_before(paths[a.first], paths[b.first]);
    });

    name_pairing result;
    for (const auto& [left, right] : pairs) {
        result.left.push_back(paths[left]);
        result.right.push_back(paths[right]);
        paired[left] = true;
        paired[right] = true;
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!paired[i]) {
            result.unpaired.push_back(paths[i]);
        }
    }
    return result;
}

} // namespace plexa
