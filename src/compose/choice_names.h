#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string_view>

namespace plexa {

// One choice of a small closed set (a colour method, glasses, a layout) with the name the
// command line and the settings file use, a second spelling taken as well, and the words a
// menu or a readout shows.
template <typename Choice> struct choice_names {
    Choice choice;
    std::string_view name;
    std::string_view other_spelling;
    std::string_view label;
};

inline bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

template <typename Choice, typename Table>
const choice_names<Choice>& names_of(const Table& table, Choice choice) {
    return *std::find_if(table.begin(), table.end(), [choice](const choice_names<Choice>& each) {
        return each.choice == choice;
    });
}

template <typename Choice, typename Table>
std::optional<Choice> choice_from_name(const Table& table, std::string_view name) {
    for (const choice_names<Choice>& each : table) {
        if (same_ignoring_case(name, each.name) || same_ignoring_case(name, each.other_spelling)) {
            return each.choice;
        }
    }
    return std::nullopt;
}

// The choice after `choice` in `all`, the first one after the last.
template <typename Choice, std::size_t count>
Choice next_choice(const std::array<Choice, count>& all, Choice choice) {
    const auto at = std::find(all.begin(), all.end(), choice);
    return all[(static_cast<std::size_t>(at - all.begin()) + 1) % count];
}

} // namespace plexa
