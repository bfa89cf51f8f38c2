#include "cli/cli_runner.h"
#include "cli/cli_test_support.h"
#include "compose/composer.h"
#include "picture/bmp_codec.h"
#include "platform/core/native_path.h"
#include "picture/picture_file.h"
#include "sets/set_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace plexa {
namespace {

namespace fs = std::filesystem;

using testing::cli_run;
using testing::contains;
using testing::count_of;
using testing::files_below;
using testing::native;
using testing::patterned;

// Runs `plexa-cli batch` in `working_folder`, where the set file goes by default.
cli_run run_cli(const std::string& working_folder, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "batch");
    return testing::run_cli(arguments, working_folder);
}

std::string shown(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        text += " " + argument;
    }
    return text;
}

std::string folder_of(const testing::temporary_folder& folder) {
    return to_utf8(folder.path()) + path_separator;
}

// A batch of pairs of different sizes and content in a temporary folder.
class cli_batch : public ::testing::Test {
protected:
    struct pair_pictures {
        std::string left_name;
        std::string right_name;
        std::string output_name;
        Bitmap left;
        Bitmap right;
    };

    void SetUp() override {
        pairs = {
            {"hall_l.bmp", "hall_r.bmp", "hall_l-plexa.bmp", patterned(40, 30, 1),
             patterned(40, 30, 2)},
            {"tree.left.bmp", "tree.right.bmp", "tree-plexa.left.bmp", patterned(23, 17, 3),
             patterned(23, 17, 4)},
            {"wide_l.bmp", "narrow_r.bmp", "wide_l-plexa.bmp", patterned(31, 12, 5),
             patterned(26, 12, 6)},
        };
        for (const pair_pictures& pair : pairs) {
            write_bmp_file(pair.left, folder.file(pair.left_name));
            write_bmp_file(pair.right, folder.file(pair.right_name));
        }
    }

    std::vector<std::string> pair_paths() const {
        std::vector<std::string> paths;
        for (const pair_pictures& pair : pairs) {
            paths.push_back(folder.file(pair.left_name));
            paths.push_back(folder.file(pair.right_name));
        }
        return paths;
    }

    const testing::temporary_folder folder;
    std::vector<pair_pictures> pairs;
};

TEST(batch_corrections, rebased_corrections_are_what_a_composition_leaves_behind) {
    const Bitmap left = patterned(10, 8, 1);
    const Bitmap right = patterned(10, 8, 2);
    Bitmap result;
    for (std::int32_t red = -3; red <= 3; ++red) {
        for (std::int32_t cyan = -3; cyan <= 3; ++cyan) {
            for (const layer_corrections given :
                 {layer_corrections{red, 0, cyan, 0}, layer_corrections{0, red, 0, cyan},
                  layer_corrections{red, cyan, cyan, red}}) {
                SCOPED_TRACE(::testing::Message() << "red " << red << ", cyan " << cyan);
                layer_corrections composed = given;
                compose_anaglyph(left, right, composed, result);
                EXPECT_EQ(rebased_corrections(given), composed);
                EXPECT_EQ(rebased_corrections(composed), composed) << "a rebase happens once";
            }
        }
    }
    // Far beyond any picture: the rebase needs no picture to be decided.
    EXPECT_EQ(rebased_corrections({100000, -70000, 250000, -90000}),
              (layer_corrections{0, 0, 150000, -20000}));
}

TEST_F(cli_batch, writes_what_composing_pair_after_pair_with_shared_corrections_gives) {
    const std::vector<layer_corrections> cases = {
        {0, 0, 0, 0},   {2, 0, 5, 0}, {0, -2, 0, -5},   {5, 0, 2, 0},
        {-3, 1, -1, 0}, {1, 2, 4, 3}, {-1, -2, -3, -4},
    };
    for (const layer_corrections& given : cases) {
        std::vector<std::string> arguments = {"--red-x",  std::to_string(given.red_x_correction),
                                              "--red-y",  std::to_string(given.red_y_correction),
                                              "--cyan-x", std::to_string(given.cyan_x_correction),
                                              "--cyan-y", std::to_string(given.cyan_y_correction),
                                              "--jobs",   "1",
                                              "--quiet"};
        const std::vector<std::string> paths = pair_paths();
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        SCOPED_TRACE(shown(arguments));

        const cli_run run = run_cli(to_utf8(folder.path()), arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "") << "--quiet";

        layer_corrections shared = given;
        Bitmap expected;
        for (const pair_pictures& pair : pairs) {
            compose_anaglyph(pair.left, pair.right, shared, expected);
            const std::vector<std::uint8_t> bytes = encode_bmp(expected);
            const std::string written = testing::read_whole_file(folder.file(pair.output_name));
            EXPECT_EQ(written, std::string(bytes.begin(), bytes.end())) << pair.left_name;
        }
    }
}

TEST_F(cli_batch, one_and_two_jobs_write_the_same_files) {
    // The first pair is the slowest, and the fourth reads the first one's output and the fifth
    // overwrites it: only waiting for it gives what one job gives.
    write_bmp_file(patterned(1500, 1000, 7), folder.file("big_l.bmp"));
    write_bmp_file(patterned(1500, 1000, 8), folder.file("big_r.bmp"));
    write_bmp_file(patterned(1500, 1000, 9), folder.file("big_r2.bmp"));
    std::vector<std::string> paths = {folder.file("big_l.bmp"), folder.file("big_r.bmp")};
    const std::vector<std::string> small = pair_paths();
    paths.insert(paths.end(), small.begin(), small.begin() + 2);
    paths.insert(paths.end(), {folder.file("missing_l.bmp"), folder.file("hall_r.bmp")});
    paths.insert(paths.end(), {folder.file("big_l-plexa.bmp"), folder.file("big_r.bmp")});
    paths.insert(paths.end(), {folder.file("big_l.bmp"), folder.file("big_r2.bmp")});
    paths.insert(paths.end(), small.begin() + 2, small.end());

    std::map<std::string, std::string> first;
    for (const char* jobs : {"1", "2", "8"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        for (const pair_pictures& pair : pairs) {
            fs::remove(folder.path() / pair.output_name);
        }
        fs::remove(folder.path() / "big_l-plexa.bmp");
        fs::remove(folder.path() / "big_l-plexa-plexa.bmp");
        fs::remove(folder.path() / "last-set.plexa");
        std::vector<std::string> arguments = {"--red-x", "2", "--cyan-x", "5", "--jobs", jobs};
        arguments.insert(arguments.end(), paths.begin(), paths.end());

        const cli_run run = run_cli(to_utf8(folder.path()), arguments);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(contains(run.err, "1 of 7 pairs failed")) << run.err;
        const std::map<std::string, std::string> files = files_below(folder.path());
        ASSERT_TRUE(files.contains("big_l-plexa-plexa.bmp"));
        if (first.empty()) {
            first = files;
        } else {
            EXPECT_TRUE(files == first) << "the same files with the same bytes";
        }
    }
    // One job composes in the given order: the fifth pair's output replaced the first's.
    Bitmap fifth;
    read_bmp_file(folder.file("big_l-plexa.bmp"), fifth);
    layer_corrections rebased = rebased_corrections({2, 0, 5, 0});
    Bitmap expected;
    compose_anaglyph(patterned(1500, 1000, 7), patterned(1500, 1000, 9), rebased, expected);
    EXPECT_EQ(fifth, expected);
}

TEST_F(cli_batch, the_set_file_lists_the_written_pairs_in_order_for_set_loading) {
    fs::create_directory(folder.path() / "other");
    write_bmp_file(patterned(12, 17, 10), folder.file("other/far_l.bmp"));
    write_bmp_file(patterned(23, 17, 11), folder.file("other/far_r.bmp"));
    // An older, longer set: its count goes, its extra sections stay unread.
    const std::string set_path = folder.file("sets.plexa");
    testing::write_whole_file(set_path, "[main]\ncount=6\n[image6]\nmain=a\nleft=b\nright=c\n");

    std::vector<std::string> arguments = {"--set", set_path, "--jobs", "2"};
    const std::vector<std::string> paths = pair_paths();
    arguments.insert(arguments.end(), paths.begin(), paths.begin() + 2);
    arguments.insert(arguments.end(), {folder.file("missing.bmp"), paths[1]});
    arguments.insert(arguments.end(), {folder.file("other/far_l.bmp"), paths[3]});
    arguments.insert(arguments.end(), {paths[2], folder.file("other/far_r.bmp")});
    // A relative path names the picture in the working folder; the set holds it in full.
    arguments.insert(arguments.end(), {pairs[2].left_name, pairs[2].right_name});

    const cli_run run = run_cli(to_utf8(folder.path()), arguments);
    EXPECT_EQ(run.status, 1) << run.err;

    const std::string other = std::string("other") + path_separator;
    const set_contents set = read_set_file(set_path, "/program/");
    EXPECT_EQ(set.folder, folder_of(folder));
    const std::vector<set_entry> expected = {
        {"hall_l-plexa.bmp", "hall_l.bmp", "hall_r.bmp"},
        {"far_l-plexa.bmp", other + "far_l.bmp", "tree.right.bmp"},
        {"tree-plexa.left.bmp", "tree.left.bmp", other + "far_r.bmp"},
        {"wide_l-plexa.bmp", "wide_l.bmp", "narrow_r.bmp"},
    };
    EXPECT_EQ(set.entries, expected);
    for (const set_entry& entry : set.entries) {
        EXPECT_TRUE(fs::exists(to_native_path(set.folder + entry.left))) << entry.left;
        EXPECT_TRUE(fs::exists(to_native_path(set.folder + entry.right))) << entry.right;
    }
    const std::string text = testing::read_whole_file(set_path);
    EXPECT_TRUE(contains(text, "[image6]\nmain=a\n")) << text;
    EXPECT_FALSE(contains(text, "[image5]")) << text;
}

TEST_F(cli_batch, the_set_file_goes_to_the_working_folder_unless_named) {
    const testing::temporary_folder elsewhere;
    const std::vector<std::string> paths = pair_paths();
    const cli_run run = run_cli(to_utf8(elsewhere.path()), {paths[0], paths[1]});
    ASSERT_EQ(run.status, 0) << run.err;
    const set_contents set = read_set_file(elsewhere.file("last-set.plexa"), "/program/");
    EXPECT_EQ(set.folder, folder_of(folder));
    EXPECT_EQ(set.entries,
              (std::vector<set_entry>{{"hall_l-plexa.bmp", "hall_l.bmp", "hall_r.bmp"}}));
    EXPECT_FALSE(fs::exists(folder.path() / "last-set.plexa"));
}

TEST_F(cli_batch, a_set_file_that_cannot_be_written_is_reported_and_the_pairs_still_go_on) {
    const std::string set_path = folder.file(native("missing/set.plexa"));
    std::vector<std::string> arguments = {"--set", set_path, "--jobs", "2"};
    const std::vector<std::string> paths = pair_paths();
    arguments.insert(arguments.end(), paths.begin(), paths.end());

    const cli_run run = run_cli(to_utf8(folder.path()), arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "plexa-cli: the set file was not written: Unable to write to " +
                                      set_path + "\n"))
        << run.err;
    EXPECT_TRUE(contains(run.err, "plexa-cli: all 3 pairs written\n")) << run.err;
    for (const pair_pictures& pair : pairs) {
        EXPECT_TRUE(fs::exists(folder.path() / pair.output_name)) << pair.output_name;
    }
}

TEST_F(cli_batch, a_failing_pair_is_named_and_the_others_are_still_written) {
    testing::write_whole_file(folder.file("broken.bmp"), "BM this is no bitmap");
    write_bmp_file(patterned(40, 20, 12), folder.file("short_r.bmp"));
    // The anaglyph of a pair whose left picture is cut.bmp cannot replace a folder.
    write_bmp_file(patterned(40, 30, 13), folder.file("cut.bmp"));
    fs::create_directory(folder.path() / "cut-plexa.bmp");
    const std::vector<std::string> paths = pair_paths();
    struct failing_pair {
        std::string left;
        std::string right;
        const char* reason; // a part of the message
    };
    const std::vector<failing_pair> failing = {
        {folder.file("missing.bmp"), paths[1], "missing.bmp"},
        {paths[0], folder.file("broken.bmp"), "broken.bmp"},
        {paths[0], folder.file("short_r.bmp"), "Scan line index out of range"},
        {folder.file("cut.bmp"), paths[1], "cut-plexa.bmp"},
    };
    std::vector<std::string> arguments = {"--jobs", "2"};
    for (std::size_t at = 0; at < failing.size(); ++at) {
        arguments.insert(arguments.end(), {paths[2 * (at % 3)], paths[2 * (at % 3) + 1]});
        arguments.insert(arguments.end(), {failing[at].left, failing[at].right});
    }
    const std::map<std::string, std::string> before = files_below(folder.path());

    const cli_run run = run_cli(to_utf8(folder.path()), arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    for (std::size_t at = 0; at < failing.size(); ++at) {
        const std::string name = "pair " + std::to_string(2 * at + 2) + " (" + failing[at].left +
                                 " " + failing[at].right + ") failed: ";
        EXPECT_EQ(count_of(run.err, name), 1u) << name << "\n" << run.err;
        EXPECT_TRUE(contains(run.err, failing[at].reason)) << run.err;
    }
    EXPECT_TRUE(contains(run.err, "plexa-cli: 4 of 8 pairs failed, 4 written, listed in "
                                  "last-set.plexa\n"))
        << run.err;

    // The good pairs were written, the failed ones left nothing, not even a temporary file.
    std::map<std::string, std::string> after = files_below(folder.path());
    for (const pair_pictures& pair : pairs) {
        EXPECT_EQ(after.erase(pair.output_name), 1u) << pair.left_name;
    }
    EXPECT_EQ(after.erase("last-set.plexa"), 1u);
    EXPECT_TRUE(after == before) << "nothing else was written";
    EXPECT_EQ(read_set_file(folder.file("last-set.plexa"), "/").entries.size(), 4u);
}

TEST_F(cli_batch, usage_mistakes_exit_with_2_before_anything_is_written) {
    const std::vector<std::string> paths = pair_paths();
    const std::string& l = paths[0];
    const std::string& r = paths[1];
    const std::vector<std::vector<std::string>> calls = {
        {},
        {"--jobs", "2"},
        {l},
        {l, r, paths[2]},
        {l, r, "--jobs", "0"},
        {l, r, "--jobs", "-1"},
        {l, r, "--jobs", "many"},
        {l, r, "--jobs"},
        {l, r, "--set"},
        {l, r, "--set="},
        {l, r, "--red-x", "1.5"},
        {l, r, "--cyan-y", "2147483648"},
        {l, r, "--green-x", "1"},
        {"--quiet=yes", l, r},
    };
    const std::map<std::string, std::string> before = files_below(folder.path());
    for (const auto& arguments : calls) {
        SCOPED_TRACE(shown(arguments));
        const cli_run run = run_cli(to_utf8(folder.path()), arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(contains(run.err, "plexa-cli: ")) << run.err;
        EXPECT_TRUE(contains(run.err, "plexa-cli batch --help")) << run.err;
        EXPECT_TRUE(files_below(folder.path()) == before);
    }
}

TEST_F(cli_batch, progress_is_a_line_per_pair_off_a_terminal_and_nothing_when_quiet) {
    std::vector<std::string> arguments = {"--jobs", "2"};
    const std::vector<std::string> paths = pair_paths();
    arguments.insert(arguments.end(), paths.begin(), paths.end());

    const cli_run run = run_cli(to_utf8(folder.path()), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    for (std::size_t at = 0; at < pairs.size(); ++at) {
        const std::string finished = "[" + std::to_string(at + 1) + "/3] ";
        EXPECT_EQ(count_of(run.err, finished), 1u) << run.err;
        const std::string line = "pair " + std::to_string(at + 1) + " (" + paths[2 * at] + " " +
                                 paths[2 * at + 1] + "): " + folder.file(pairs[at].output_name) +
                                 " written\n";
        EXPECT_EQ(count_of(run.err, line), 1u) << line << "\n" << run.err;
    }
    EXPECT_EQ(count_of(run.err, "\n"), pairs.size() + 1);
    EXPECT_TRUE(run.err.ends_with("all 3 pairs written, listed in last-set.plexa\n")) << run.err;
    EXPECT_FALSE(contains(run.err, "\r")) << "no bar in a log";

    arguments.push_back("--quiet");
    const cli_run quiet = run_cli(to_utf8(folder.path()), arguments);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
}

TEST_F(cli_batch, help_explains_usage_on_standard_output) {
    const cli_run run = run_cli(to_utf8(folder.path()), {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.out, "Usage: plexa-cli batch")) << run.out;
    EXPECT_TRUE(contains(run.out, "--jobs N")) << run.out;
    EXPECT_EQ(run.err, "");
}

} // namespace
} // namespace plexa
