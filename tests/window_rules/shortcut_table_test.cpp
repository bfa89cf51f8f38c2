#include "window_rules/shortcut_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace plexa {
namespace {

TEST(shortcut_table, binds_each_key_once_and_every_arrow_of_both_layers) {
    std::set<std::string> keys;
    std::map<window_command, std::set<std::int32_t>> steps;
    for (const shortcut_row& row : shortcut_table()) {
        EXPECT_FALSE(row.keys.empty());
        EXPECT_FALSE(row.description.empty());
        for (const key_binding& binding : row.bindings) {
            EXPECT_TRUE(keys.insert(binding.key).second) << binding.key << " is bound twice";
            steps[binding.command].insert(binding.pixels);
        }
    }
    using c = window_command;
    for (c arrow : {c::cyan_left, c::cyan_right, c::cyan_up, c::cyan_down, c::red_left,
                    c::red_right, c::red_up, c::red_down}) {
        EXPECT_EQ(steps[arrow], (std::set<std::int32_t>{1, 10}));
    }
    EXPECT_EQ(first_key_of(c::red_up), "Ctrl+Up");
    EXPECT_EQ(first_key_of(c::zoom_in), "+");
    EXPECT_EQ(shortcut_help_text().substr(0, 57),
              "Arrow keys: Move the cyan layer (right picture) one pixel");
}

// The README shows the table the program has: a row changed here is changed there too.
TEST(shortcut_table, is_the_one_in_the_readme) {
    std::ifstream file(PLEXA_README_PATH);
    ASSERT_TRUE(file) << PLEXA_README_PATH;
    std::stringstream readme;
    readme << file.rdbuf();
    EXPECT_NE(readme.str().find(shortcut_markdown_table()), std::string::npos)
        << "the README's table of keys should read:\n"
        << shortcut_markdown_table();
}

} // namespace
} // namespace plexa
