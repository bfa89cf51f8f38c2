#include "batch/output_checks.h"

#include "platform/core/native_path.h"
#include "platform/core/paths.h"
#include "picture/picture_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace plexa {
namespace {

namespace fs = std::filesystem;

std::vector<pair_files> planned(const std::vector<std::pair<std::string, std::string>>& pairs,
                                viewing_layout layout) {
    std::vector<pair_files> files;
    for (const auto& [left, right] : pairs) {
        files.push_back(planned_pair(left, right, layout));
    }
    return files;
}

TEST(output_checks, every_pair_that_would_write_over_a_file_of_the_run_is_found) {
    const std::string a = absolute_path("a-plexa.jpg");
    struct plan_case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> pairs;
        std::vector<plan_problem> problems;
        viewing_layout layout = viewing_layout::anaglyph;
    };
    const std::vector<plan_case> cases = {
        {"apart", {{"a.jpg", "b.jpg"}, {"c.jpg", "d.jpg"}, {"t.mpo", "t.mpo"}}, {}},
        {"own right picture",
         {{"a.jpg", "a-plexa.jpg"}},
         {{plan_fault::output_is_own_picture, 0, 0, a}}},
        {"reads an earlier pair's anaglyph",
         {{"a.jpg", "b.jpg"}, {"c.jpg", "d.jpg"}, {"a-plexa.jpg", "e.jpg"}},
         {{plan_fault::output_is_other_picture, 0, 2, a}}},
        {"a later pair writes its picture",
         {{"c.jpg", "a-plexa.jpg"}, {"a.jpg", "b.jpg"}},
         {{plan_fault::output_is_other_picture, 1, 0, a}}},
        {"one left picture thrice, once by another way",
         {{"a.jpg", "b.jpg"}, {"a.jpg", "c.jpg"}, {testing::native("x/../a.jpg"), "b.jpg"}},
         {{plan_fault::same_output, 1, 0, a}, {plan_fault::same_output, 2, 0, a}}},
        // A wiggle is written as an animation, so its right picture is what it would replace.
        {"a wiggle's own right picture",
         {{"a.jpg", "a-plexa.gif"}, {"c.jpg", "c-plexa.jpg"}},
         {{plan_fault::output_is_own_picture, 0, 0, absolute_path("a-plexa.gif")}},
         viewing_layout::wiggle},
        {"line breaks",
         {{"a\nb.jpg", "c.jpg"}, {"d.jpg", "e\r.jpg"}},
         {{plan_fault::line_break, 0, 0, "a\nb.jpg"},
          {plan_fault::line_break, 0, 0, "a\nb-plexa.jpg"},
          {plan_fault::line_break, 1, 1, "e\r.jpg"}}},
    };
    for (const plan_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<plan_problem> found = find_plan_problems(planned(c.pairs, c.layout));
        ASSERT_EQ(found.size(), c.problems.size());
        for (std::size_t at = 0; at < found.size(); ++at) {
            EXPECT_EQ(found[at].fault, c.problems[at].fault) << at;
            EXPECT_EQ(found[at].pair, c.problems[at].pair) << at;
            EXPECT_EQ(found[at].other_pair, c.problems[at].other_pair) << at;
            EXPECT_EQ(found[at].path, c.problems[at].path) << at;
        }
    }
}

TEST(output_checks, the_message_names_the_first_problems_and_counts_the_rest) {
    std::vector<plan_problem> problems;
    for (std::size_t pair = 1; pair <= 7; ++pair) {
        problems.push_back({plan_fault::same_output, pair, 0, "/p/%s %d-plexa.jpg"});
    }
    problems.front() = {plan_fault::line_break, 0, 0, "/p/a\r\nb.jpg"};
    EXPECT_EQ(describe_plan_problems(problems),
              "nothing was written: pair 1 names a file with a line break, which a set file "
              "cannot list: \"/p/a\\r\\nb.jpg\"; pairs 1 and 3 would both write \"/p/%s "
              "%d-plexa.jpg\"; pairs 1 and 4 would both write \"/p/%s %d-plexa.jpg\"; pairs 1 "
              "and 5 would both write \"/p/%s %d-plexa.jpg\"; pairs 1 and 6 would both write "
              "\"/p/%s %d-plexa.jpg\"; and 2 more");
}

// A killed run, a full disk or a bad copy leave anaglyphs cut short; only a whole one that is
// at least as new as both its pictures counts as done.
TEST(output_checks, only_a_whole_anaglyph_as_new_as_its_pictures_is_up_to_date) {
    const testing::temporary_folder folder;
    Bitmap picture(9, 7);
    for (std::size_t i = 0; i < picture.byte_count(); ++i) {
        picture.data()[i] = static_cast<std::uint8_t>(i * 7);
    }
    const std::string left = folder.file("l.bmp");
    const std::string right = folder.file("r.bmp");
    write_picture_file(picture, left);
    write_picture_file(picture, right);
    const auto then = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(left, then);
    fs::last_write_time(right, then - std::chrono::minutes(1));

    struct output_case {
        std::string name;
        int cut_bytes; // taken off the end, -1 to leave the file empty
        std::chrono::minutes age;
        bool up_to_date;
    };
    const std::vector<output_case> cases = {
        {"a.bmp", 0, std::chrono::minutes(5), true},
        {"a.png", 0, std::chrono::minutes(5), true},
        {"a.jpg", 0, std::chrono::minutes(5), true},
        {"a.tif", 0, std::chrono::minutes(5), true},
        {"same_time.bmp", 0, std::chrono::minutes(0), true},
        {"older.png", 0, std::chrono::minutes(-1), false},
        {"cut.bmp", 1, std::chrono::minutes(5), false},
        {"cut.png", 1, std::chrono::minutes(5), false},
        {"cut.jpg", 1, std::chrono::minutes(5), false},
        {"cut.tif", 40, std::chrono::minutes(5), false},
        {"empty.jpg", -1, std::chrono::minutes(5), false},
    };
    for (const output_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = folder.file(c.name);
        write_picture_file(picture, output);
        const std::string bytes = testing::read_whole_file(output);
        testing::write_whole_file(
            output, c.cut_bytes < 0 ? std::string() : bytes.substr(0, bytes.size() - c.cut_bytes));
        fs::last_write_time(output, then + c.age);
        EXPECT_EQ(output_is_up_to_date({left, right, output}), c.up_to_date);
    }
    EXPECT_FALSE(output_is_up_to_date({left, right, folder.file("missing.bmp")}));
    fs::create_directory(folder.path() / "folder.bmp");
    EXPECT_FALSE(output_is_up_to_date({left, right, folder.file("folder.bmp")}));
}

} // namespace
} // namespace plexa
