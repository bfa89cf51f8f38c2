#include "platform/core/error.h"
#include "platform/core/ini_file.h"
#include "platform/core/native_path.h"
#include "window_rules/form_layout.h"
#include "window_rules/settings_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace plexa {
namespace {

using testing::native;

using testing::non_empty_lines;

const std::vector<monitor_info> one_monitor = {{{0, 0, 1920, 1080}, true}};

TEST(settings_file, reads_each_key_only_when_it_holds_a_value) {
    struct read_case {
        const char* text;
        std::optional<std::string> load_path;
        std::optional<std::int32_t> width;
        std::optional<std::int32_t> left;
        bool maximised;
    };
    const read_case cases[] = {
        {"", std::nullopt, std::nullopt, std::nullopt, false},
        {"[main]\nload_path=stereo\nwidth=1000\nleft=0\nmaximised=1\n", "stereo", 1000, 0, true},
        {"[main]\nload_path=\nwidth=1\nleft=-20\nmaximised=0\n", "", 1, -20, false},
        {"[main]\nwidth=wide\nleft=\nmaximised=5\n", std::nullopt, std::nullopt, std::nullopt,
         true},
        {"[main]\nmaximised=yes\n", std::nullopt, std::nullopt, std::nullopt, false},
        {"[other]\nwidth=1000\n", std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto stored = read_settings(ini_file::from_text(c.text));
        EXPECT_EQ(stored.load_path, c.load_path);
        EXPECT_EQ(stored.width, c.width);
        EXPECT_EQ(stored.left, c.left);
        EXPECT_EQ(stored.maximised, c.maximised);
    }
    const auto all = read_settings(
        ini_file::from_text("[main]\nmonitor=1\nheight=500\nwidth=900\nleft=10\ntop=20\n"));
    EXPECT_EQ(all.monitor, 1);
    EXPECT_EQ(all.height, 500);
    EXPECT_EQ(all.width, 900);
    EXPECT_EQ(all.left, 10);
    EXPECT_EQ(all.top, 20);
}

TEST(settings_file, a_fresh_file_holds_the_keys_in_order) {
    testing::temporary_folder folder;
    ini_file file(folder.file(settings_file_name));
    write_settings(file, make_settings_to_save(native("D:\\stereo\\"), {592, 317, 736, 445}, false,
                                               one_monitor));
    const std::vector<std::string> expected = {
        "[main]",    "load_path=" + native("D:\\stereo\\"),
        "monitor=0", "height=445",
        "width=736", "left=592",
        "top=317",   "maximised=0",
    };
    EXPECT_EQ(non_empty_lines(testing::read_whole_file(folder.file(settings_file_name))), expected);
}

TEST(settings_file, saving_while_maximised_keeps_the_normal_geometry) {
    testing::temporary_folder folder;
    const auto path = folder.file(settings_file_name);
    testing::write_whole_file(path, "[main]\nload_path=old\nmonitor=1\nheight=500\nwidth=900\n"
                                    "left=10\ntop=20\nmaximised=0\n");
    ini_file file(path);
    write_settings(file, make_settings_to_save("edited", {0, 0, 1920, 1050}, true, one_monitor));
    const std::vector<std::string> expected = {
        "[main]",    "load_path=edited", "monitor=0", "height=500",
        "width=900", "left=10",          "top=20",    "maximised=1",
    };
    EXPECT_EQ(non_empty_lines(testing::read_whole_file(path)), expected);
}

TEST(settings_file, a_window_reopens_where_it_closed) {
    const std::vector<monitor_info> two_monitors = {{{0, 0, 1920, 1080}, true},
                                                    {{1920, 0, 1920, 1080}, false}};
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        testing::temporary_folder folder;
        const auto path = folder.file(settings_file_name);
        {
            ini_file file(path);
            write_settings(file,
                           make_settings_to_save(native("D:\\stereo\\"), {2000, 600, 1000, 480},
                                                 false, two_monitors));
        }
        if (maximised) {
            ini_file file(path);
            write_settings(file, make_settings_to_save(native("D:\\stereo\\"),
                                                       {1920, 0, 1920, 1050}, true, two_monitors));
        }

        placement_environment env;
        env.window = {107, 110, 736, 445};
        env.monitors = two_monitors;
        env.load_folder = native("C:\\plexa\\");
        env.size_accepted = [](std::int32_t width, std::int32_t height) {
            return form_can_resize(width, height, {false, false, 445, 418});
        };
        const auto settings = load_window_settings(read_settings(ini_file(path)), env);
        EXPECT_EQ(settings.window, (screen_rect{2000, 600, 1000, 480}));
        EXPECT_EQ(settings.monitor_index, 1);
        EXPECT_EQ(settings.maximised, maximised);
        EXPECT_EQ(settings.path_edit_text, native("D:\\stereo\\"));
    }
}

TEST(settings_file, an_unwritable_file_reports_its_path) {
    testing::temporary_folder folder;
    const auto path = folder.file(native("missing\\plexa.ini"));
    ini_file file(path);
    try {
        write_settings(file, make_settings_to_save("", {0, 0, 736, 445}, false, one_monitor));
        ADD_FAILURE() << "nothing was reported";
    } catch (const error& failure) {
        EXPECT_EQ(failure.what(), format_message(messages::unable_to_write, path));
    }
}

} // namespace
} // namespace plexa
