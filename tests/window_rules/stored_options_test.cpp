#include "window_rules/stored_options.h"

#include "platform/core/ini_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace plexa {
namespace {

TEST(stored_options, each_reads_its_own_section_and_falls_back_on_anything_it_does_not_take) {
    const struct {
        const char* text;
        colour_method method;
        int quality;
        bool align;
        std::int32_t memory_mb;
    } cases[] = {
        {"", colour_method::colour, 92, false, 0},
        {"[anaglyph]\nmethod=dubois\njpeg_quality=75\n[batch]\nalign=1\nmemory_mb=512\n",
         colour_method::dubois, 75, true, 512},
        {"[ANAGLYPH]\nMethod=Half-Color\njpeg_quality=100\n", colour_method::half_colour, 100,
         false, 0},
        {"[anaglyph]\nmethod=sepia\njpeg_quality=0\n[batch]\nalign=yes\nmemory_mb=-5\n",
         colour_method::colour, 92, false, 0},
        {"[anaglyph]\njpeg_quality=101\n[batch]\nalign=0\nmemory_mb=lots\n",
         colour_method::colour, 92, false, 0},
        {"[main]\nmethod=grey\njpeg_quality=50\nalign=1\nmemory_mb=64\n", colour_method::colour,
         92, false, 0},
    };
    for (const auto& each : cases) {
        const ini_file file = ini_file::from_text(each.text);
        const anaglyph_options anaglyph = read_anaglyph_options(file);
        EXPECT_EQ(anaglyph.method, each.method) << each.text;
        EXPECT_EQ(anaglyph.jpeg_quality, each.quality) << each.text;
        EXPECT_EQ(read_batch_options(file).align_each_pair, each.align) << each.text;
        EXPECT_EQ(read_batch_options(file).memory_mb, each.memory_mb) << each.text;
    }
}

TEST(stored_options, the_anaglyph_section_appears_only_once_an_option_is_not_the_default) {
    ini_file file = ini_file::from_text("[main]\nmonitor=0\n");
    write_anaglyph_options(file, {});
    EXPECT_EQ(file.text(), "[main]\nmonitor=0\n");

    write_anaglyph_options(file, {colour_method::grey, 80});
    write_batch_options(file, {true});
    const anaglyph_options read = read_anaglyph_options(file);
    EXPECT_EQ(read, (anaglyph_options{colour_method::grey, 80}));
    EXPECT_TRUE(read_batch_options(file).align_each_pair);
    EXPECT_EQ(file.find_integer("main", "monitor"), 0) << "the main section keeps its keys";

    write_anaglyph_options(file, {}); // back to the defaults: said so in the file
    EXPECT_EQ(read_anaglyph_options(file), anaglyph_options{});
    EXPECT_EQ(file.find_string("anaglyph", "method"), "colour");
    EXPECT_EQ(file.find_string("anaglyph", "match_colours"), std::nullopt)
        << "a key the file never had stays out while it is off";
}

TEST(stored_options, match_colours_is_kept_once_it_has_been_on) {
    ini_file file = ini_file::from_text("[main]\nmonitor=0\n");
    write_anaglyph_options(file, {colour_method::colour, default_jpeg_quality, true});
    EXPECT_TRUE(read_anaglyph_options(file).match_colours);
    write_anaglyph_options(file, {});
    EXPECT_FALSE(read_anaglyph_options(file).match_colours);
    EXPECT_TRUE(file.find_string("anaglyph", "match_colours")) << "turned off, said so";
    EXPECT_FALSE(read_anaglyph_options(ini_file::from_text("[anaglyph]\nmatch_colours=maybe\n"))
                     .match_colours);
}

TEST(stored_options, the_view_section_keeps_glasses_layout_and_frame_time_apart) {
    const struct {
        const char* text;
        view_options want;
    } cases[] = {
        {"", {}},
        {"[view]\nglasses=amber-blue\nlayout=wiggle\nwiggle_ms=300\n",
         {anaglyph_glasses::amber_blue, viewing_layout::wiggle, 300}},
        {"[View]\nGlasses=Green-Magenta\nlayout=Side-By-Side\n",
         {anaglyph_glasses::green_magenta, viewing_layout::side_by_side, 150}},
        {"[view]\nglasses=blue\nlayout=3d\nwiggle_ms=5\n", {}},
        {"[view]\nwiggle_ms=60001\n", {}},
        {"[anaglyph]\nglasses=amber-blue\nlayout=wiggle\n", {}},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(read_view_options(ini_file::from_text(each.text)), each.want) << each.text;
    }

    ini_file file = ini_file::from_text("[main]\nmonitor=0\n");
    write_view_options(file, {});
    EXPECT_EQ(file.text(), "[main]\nmonitor=0\n") << "nothing until a choice is made";
    const view_options chosen{anaglyph_glasses::green_magenta, viewing_layout::over_under, 90};
    write_view_options(file, chosen);
    EXPECT_EQ(read_view_options(file), chosen);
    EXPECT_EQ(file.find_string("view", "layout"), "over-under");
    write_view_options(file, {});
    EXPECT_EQ(file.find_string("view", "glasses"), "red-cyan") << "back to the default, said so";
}

TEST(stored_options, the_export_section_keeps_the_longest_side_apart) {
    const struct {
        const char* text;
        std::int32_t max_side;
    } cases[] = {
        {"", 0},
        {"[export]\nmax_side=1920\n", 1920},
        {"[Export]\nMax_Side=2560\n", 2560},
        {"[export]\nmax_side=0\n", 0},
        {"[export]\nmax_side=-5\n", 0},
        {"[export]\nmax_side=big\n", 0},
        {"[main]\nmax_side=1280\n[view]\nmax_side=1280\n", 0},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(read_export_options(ini_file::from_text(each.text)).max_side, each.max_side)
            << each.text;
    }

    ini_file file = ini_file::from_text("[main]\nmonitor=0\n");
    write_export_options(file, {});
    EXPECT_EQ(file.text(), "[main]\nmonitor=0\n") << "nothing until a size is chosen";
    write_export_options(file, {1280});
    EXPECT_EQ(file.text(), "[main]\nmonitor=0\n[export]\nmax_side=1280\n");
    write_export_options(file, {});
    EXPECT_EQ(read_export_options(file).max_side, 0);
    EXPECT_EQ(file.find_string("export", "max_side"), "0") << "back to full size, said so";
}

TEST(stored_options, the_export_sizes_offered_list_the_one_in_use_in_its_place) {
    const struct {
        std::int32_t current;
        std::vector<std::int32_t> want;
    } cases[] = {
        {0, {0, 3840, 1920, 1280}},          {1920, {0, 3840, 1920, 1280}},
        {2560, {0, 3840, 2560, 1920, 1280}}, {8000, {0, 8000, 3840, 1920, 1280}},
        {20, {0, 3840, 1920, 1280, 20}},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(export_size_choices(each.current), each.want) << each.current;
    }
    EXPECT_EQ(export_size_label(0), "Full size");
    EXPECT_EQ(export_size_label(1920), "Longest side 1920 px");
}

} // namespace
} // namespace plexa
