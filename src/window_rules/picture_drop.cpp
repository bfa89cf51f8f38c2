/*
 * Decides which dropped pictures load on which side. The paths first pass check_pictures, which
 * throws at the first one it cannot accept, so a refused drop returns nothing. Two pictures are
 * then put in order by is_left_of, which goes by the view marks in the names, then by a natural
 * comparison of the names, and last by the full paths.
 */
#include "window_rules/picture_drop.h"

#include "platform/core/error.h"
#include "platform/core/paths.h"
#include "picture/picture_file.h"

#include <algorithm>
#include <cctype>

namespace plexa {

namespace {

bool is_digit(char c) {
    // std::isdigit is undefined for negative values other than EOF, which a plain char outside
    // ASCII can be, hence the cast.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool readable(const std::string& path) {
    const std::string name = ascii_lower(bare_name(path));
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    const std::string extension = name.substr(dot);
    const auto& known = readable_picture_extensions();
    // The extension is compared in lower case and with its dot, so an entry in the known list has
    // to be written like ".bmp" to match.
    return std::find(known.begin(), known.end(), extension) != known.end();
}

void check_pictures(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        throw error(drop_messages::not_a_file);
    }
    for (const std::string& path : paths) {
        if (path.empty()) {
            throw error(drop_messages::not_a_file);
        }
        if (!readable(path)) {
            throw error(format_message(drop_messages::not_a_picture, bare_name(path)));
        }
    }
}

enum class view_mark { none, left, right };

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The mark at the end of a name's stem: a whole word "left" or "right" after a separator, or a
// single "l" or "r" after a separator or a digit.
view_mark mark_of(const std::string& path) {
    std::string stem = ascii_lower(bare_name(path));
    if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos) {
        stem.erase(dot);
    }
    const auto after_separator = [&](std::size_t length) {
        // A stem that is nothing but the word counts too, and testing that first keeps the index
        // from running below zero. "cleft.jpg" is unmarked because a "c" stands before the word.
        return stem.size() == length ||
               std::string("_-. ").find(stem[stem.size() - length - 1]) != std::string::npos;
    };
    for (const auto& [word, mark] :
         {std::pair{"left", view_mark::left}, std::pair{"right", view_mark::right}}) {
        const std::string text = word;
        if (ends_with(stem, text) && after_separator(text.size())) {
            return mark;
        }
    }
    // Unlike a whole word, a single letter needs a character before it, so "l.jpg" is unmarked. So
    // is "hall.jpg", where the last "l" follows a letter.
    if (stem.size() >= 2 && (stem.back() == 'l' || stem.back() == 'r')) {
        const char before = stem[stem.size() - 2];
        if (is_digit(before) || std::string("_-. ").find(before) != std::string::npos) {
            return stem.back() == 'l' ? view_mark::left : view_mark::right;
        }
    }
    return view_mark::none;
}

// Lower-case comparison in which a run of digits counts by its value.
int natural_compare(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            std::size_t end_a = i;
            std::size_t end_b = j;
            while (end_a < a.size() && is_digit(a[end_a])) {
                ++end_a;
            }
            while (end_b < b.size() && is_digit(b[end_b])) {
                ++end_b;
            }
            std::size_t start_a = i;
            std::size_t start_b = j;
            // Leading zeros are skipped, but the last digit stays, so "000" counts as "0". The
            // longer run is then the larger number, and runs of equal length compare as text.
            // Nothing is converted to an integer, so a long run of digits cannot overflow.
            while (start_a + 1 < end_a && a[start_a] == '0') {
                ++start_a;
            }
            while (start_b + 1 < end_b && b[start_b] == '0') {
                ++start_b;
            }
            const std::size_t length_a = end_a - start_a;
            const std::size_t length_b = end_b - start_b;
            if (length_a != length_b) {
                return length_a < length_b ? -1 : 1;
            }
            if (const int order = a.compare(start_a, length_a, b, start_b, length_b); order != 0) {
                return order;
            }
            i = end_a;
            j = end_b;
            continue;
        }
        const char x = ascii_lower(a[i]);
        const char y = ascii_lower(b[j]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < a.size()) {
        return 1;
    }
    // When one name runs out first it sorts first. Zero does not mean identical text: "img7" and
    // "IMG007" compare equal.
    return j < b.size() ? -1 : 0;
}

} // namespace

bool is_left_of(const std::string& first, const std::string& second) {
    const view_mark a = mark_of(first);
    const view_mark b = mark_of(second);
    // Equal marks decide nothing. When they differ at least one name is marked, and one mark is
    // enough: "hall.jpg" against "hall_r.jpg" makes the first the left view.
    if (a != b) {
        if (a == view_mark::left || b == view_mark::right) {
            return true;
        }
        if (b == view_mark::left || a == view_mark::right) {
            return false;
        }
    }
    if (const int order = natural_compare(bare_name(first), bare_name(second)); order != 0) {
        return order < 0;
    }
    // Breaks the tie between names that compare equal, so two different paths get the same sides
    // in whichever order they were dropped.
    return first <= second;
}

dropped_pair main_window_drop(const std::vector<std::string>& paths, drop_place place) {
    check_pictures(paths);
    // Has to come before the tests of the place, or a stereo file dropped on a small preview would
    // load on that side only.
    if (paths.size() == 1 && is_stereo_file(paths[0])) {
        return {paths[0], paths[0]};
    }
    if (paths.size() == 1 && place == drop_place::left_preview) {
        return {paths[0], {}};
    }
    if (paths.size() == 1 && place == drop_place::right_preview) {
        return {{}, paths[0]};
    }
    if (paths.size() == 2) {
        if (is_left_of(paths[0], paths[1])) {
            return {paths[0], paths[1]};
        }
        return {paths[1], paths[0]};
    }
    // Reached by three or more pictures, and by a single plain one dropped outside both previews.
    throw error(drop_messages::one_or_two);
}

std::vector<std::string> list_drop(const std::vector<std::string>& paths) {
    check_pictures(paths);
    return paths;
}

} // namespace plexa
