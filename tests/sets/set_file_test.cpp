/*
 * Checks how set files are written, read, merged and recognised by name. A set file is INI text:
 * [main] holds the folder and the pair count, and numbered sections from [image1] on hold one pair
 * each. The writer tests call add_pair for each pair and then finish, and compare the text on disk
 * or what read_set_file makes of it. The two readers differ in strictness: read_set_file passes
 * over what is missing, while read_named_set_file throws a file_error when the count or a counted
 * pair is missing.
 */
#include "sets/set_file.h"

#include "platform/core/ini_file.h"
#include "platform/core/native_path.h"
#include "platform/core/paths.h"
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

// Handed to read_set_file as the folder to fall back on: it comes back as the set's folder when
// the file is missing or has no path key.
const std::string program_folder = native("C:\\plexa\\");

// The three names are the anaglyph, the left and the right picture, written under the keys main,
// left and right.
const set_entry hall{"hall_l-plexa.bmp", "hall_l.bmp", "hall_r.bmp"};
const set_entry tree{"tree-plexa.left.bmp", "tree.left.bmp", "tree.right.bmp"};

TEST(set_file, a_run_of_two_pairs_is_written_in_order_and_read_back) {
    testing::temporary_folder folder;
    const auto path = folder.file("last-set.plexa");
    set_file_writer writer(path);
    writer.add_pair(native("D:\\stereo\\"), hall);
    // One path serves the whole set, and the first pair fixes it: the folder given with a later
    // pair leaves no trace in the file.
    writer.add_pair(native("E:\\ignored\\"), tree);
    writer.finish();
    EXPECT_EQ(writer.pairs_written(), 2);

    const std::vector<std::string> expected = {
        "[main]",
        "path=" + native("D:\\stereo\\"),
        "count=2",
        "[image1]",
        "main=hall_l-plexa.bmp",
        "left=hall_l.bmp",
        "right=hall_r.bmp",
        "[image2]",
        "main=tree-plexa.left.bmp",
        "left=tree.left.bmp",
        "right=tree.right.bmp",
    };
    // Blank lines are dropped before comparing, so the order and text of the other lines are fixed
    // here, but not the spacing between sections.
    EXPECT_EQ(non_empty_lines(testing::read_whole_file(path)), expected);

    const auto set = read_set_file(path, program_folder);
    EXPECT_EQ(set.folder, native("D:\\stereo\\"));
    EXPECT_EQ(set.entries, (std::vector<set_entry>{hall, tree}));
}

TEST(set_file, names_with_blanks_at_their_ends_are_quoted_and_read_back_exactly) {
    testing::temporary_folder folder;
    const auto path = folder.file("last-set.plexa");
    // A blank at either end of a value brings quotes around it, and the folder follows the same
    // rule.
    const set_entry blanks{" hall-plexa.bmp", " hall.bmp", "hall_r.bmp "};
    // A name that itself starts and ends with quotes gets a second pair, so that taking one pair
    // off on reading gives back the name's own. Quotes further in, as in q "r".bmp, need nothing.
    const set_entry quotes{"\"q-plexa.bmp\"", "\"q.bmp\"", "q \"r\".bmp"};
    set_file_writer writer(path);
    writer.add_pair(native("D:\\stereo\\ "), blanks);
    writer.add_pair(native("D:\\stereo\\ "), quotes);
    writer.add_pair(native("D:\\stereo\\ "), hall);
    writer.finish();

    const std::vector<std::string> expected = {
        "[main]",
        "path=\"" + native("D:\\stereo\\ ") + "\"",
        "count=3",
        "[image1]",
        "main=\" hall-plexa.bmp\"",
        "left=\" hall.bmp\"",
        "right=\"hall_r.bmp \"",
        "[image2]",
        "main=\"\"q-plexa.bmp\"\"",
        "left=\"\"q.bmp\"\"",
        "right=q \"r\".bmp",
        "[image3]",
        "main=hall_l-plexa.bmp",
        "left=hall_l.bmp",
        "right=hall_r.bmp",
    };
    EXPECT_EQ(non_empty_lines(testing::read_whole_file(path)), expected);
    const auto set = read_set_file(path, program_folder);
    EXPECT_EQ(set.entries, (std::vector<set_entry>{blanks, quotes, hall}));
}

// A run can be killed between any two writes: at every moment the file lists exactly the pairs
// done, also over an earlier, longer set, and the finished file is what it always was.
TEST(set_file, the_count_follows_each_pair_so_a_killed_run_lists_the_pairs_done) {
    const std::vector<set_entry> run = {hall, tree, {"c-plexa.bmp", "c.bmp", "cr.bmp"}};
    // Six older sections against a run of three: if the old count stayed in place, reading after
    // the first pair would list hall followed by old2 to old6.
    std::string older = "[main]\npath=" + native("F:\\old\\") + "\ncount=6\n";
    for (int n = 1; n <= 6; ++n) {
        const auto name = "old" + std::to_string(n);
        older += "[image" + std::to_string(n) + "]\nmain=" + name + "-plexa.bmp\nleft=" + name +
                 ".bmp\nright=" + name + "r.bmp\n";
    }
    for (const bool over_older : {false, true}) {
        SCOPED_TRACE(over_older ? "over an older set of 6" : "fresh file");
        testing::temporary_folder folder;
        const auto path = folder.file("last-set.plexa");
        if (over_older) {
            testing::write_whole_file(path, older);
        }
        std::string finished;
        {
            set_file_writer writer(path);
            for (std::size_t done = 1; done <= run.size(); ++done) {
                writer.add_pair(native("D:\\stereo\\"), run[done - 1]);
                // Reading before finish, with the writer still alive, shows what a run killed at
                // this point would leave. After the second round that must be hall and tree, no
                // more and no fewer.
                const auto set = read_set_file(path, program_folder);
                EXPECT_EQ(set.folder, native("D:\\stereo\\"));
                EXPECT_EQ(set.entries, std::vector<set_entry>(run.begin(), run.begin() + done));
            }
            const std::string before_finish = testing::read_whole_file(path);
            writer.finish();
            finished = testing::read_whole_file(path);
            EXPECT_EQ(finished, before_finish) << "finishing changes nothing more";
        }
        // The full text is compared for the fresh file only, because over the older set the
        // sections image4 to image6 remain past the count.
        if (!over_older) {
            EXPECT_EQ(non_empty_lines(finished),
                      (std::vector<std::string>{"[main]", "path=" + native("D:\\stereo\\"),
                                                "count=3", "[image1]", "main=hall_l-plexa.bmp",
                                                "left=hall_l.bmp", "right=hall_r.bmp", "[image2]",
                                                "main=tree-plexa.left.bmp", "left=tree.left.bmp",
                                                "right=tree.right.bmp", "[image3]",
                                                "main=c-plexa.bmp", "left=c.bmp", "right=cr.bmp"}));
        }
    }
}

// Killed inside the first pair, after the folder changed: the earlier set's pairs are not listed
// under this run's folder. A name that cannot be written stops the pair at the same place.
TEST(set_file, a_run_stopped_inside_its_first_pair_lists_nothing) {
    testing::temporary_folder folder;
    const auto path = folder.file("last-set.plexa");
    testing::write_whole_file(path, "[main]\npath=" + native("F:\\old\\") +
                                        "\ncount=1\n[image1]\nmain=o-plexa.bmp\nleft=o.bmp\n"
                                        "right=or.bmp\n");
    set_file_writer writer(path);
    // The line break inside the left name makes the pair unwritable. If the old count=1 were still
    // in force, section 1 would be read as the old pair, or as a mix of old and new names, under
    // the new folder. So the count must not cover a pair before all of it is written.
    EXPECT_ANY_THROW(writer.add_pair(native("D:\\stereo\\"), {"a-plexa.bmp", "a\n.bmp", "b.bmp"}));
    EXPECT_TRUE(read_set_file(path, program_folder).entries.empty());
}

TEST(set_file, a_run_with_no_pair_writes_count_zero) {
    testing::temporary_folder folder;
    const auto path = folder.file("last-set.plexa");
    set_file_writer writer(path);
    writer.finish();
    // Without a pair there is no folder to record, so path is absent, but the count is still
    // written. The strict reader takes such a file as a whole set of no pairs.
    EXPECT_EQ(non_empty_lines(testing::read_whole_file(path)),
              (std::vector<std::string>{"[main]", "count=0"}));
}

TEST(set_file, a_shorter_run_leaves_older_sections_unread) {
    testing::temporary_folder folder;
    const auto path = folder.file("last-set.plexa");
    std::string older = "[main]\npath=" + native("F:\\old\\") + "\ncount=5\n";
    for (int n = 1; n <= 5; ++n) {
        const auto name = "old" + std::to_string(n);
        older += "[image" + std::to_string(n) + "]\nmain=" + name + "-plexa.bmp\nleft=" + name +
                 ".bmp\nright=" + name + "r.bmp\n";
    }
    testing::write_whole_file(path, older);

    set_file_writer writer(path);
    writer.add_pair(native("D:\\stereo\\"), hall);
    writer.add_pair(native("D:\\stereo\\"), tree);
    writer.finish();

    // The file is opened as plain INI here, because read_set_file would stop at the count and
    // never show the sections behind it. The default of -1 tells a missing count from a written
    // one.
    const ini_file written(path);
    EXPECT_EQ(written.read_integer("main", "count", -1), 2);
    for (int n = 3; n <= 5; ++n) {
        EXPECT_EQ(written.read_string("image" + std::to_string(n), "left", ""),
                  "old" + std::to_string(n) + ".bmp");
    }
    const auto set = read_set_file(path, program_folder);
    EXPECT_EQ(set.folder, native("D:\\stereo\\"));
    EXPECT_EQ(set.entries, (std::vector<set_entry>{hall, tree}));
}

TEST(set_file, reads_what_a_file_holds) {
    const std::string image1 = "[image1]\nmain=a-plexa.bmp\nleft=a.bmp\nright=ar.bmp\n";
    const std::string image3 = "[image3]\nmain=c-plexa.bmp\nleft=c.bmp\nright=cr.bmp\n";
    // Section 2 is left out on purpose. The count is the highest section number looked at, not the
    // number of pairs found: with 3 the reader skips the gap and lists a and c, with 1 it stops
    // after a.
    const std::string pairs = image1 + image3;
    const set_entry a{"a-plexa.bmp", "a.bmp", "ar.bmp"};
    const set_entry c{"c-plexa.bmp", "c.bmp", "cr.bmp"};
    struct read_case {
        const char* name;
        std::string text;
        std::vector<set_entry> entries;
    };
    // A count that is missing, empty, negative or not a number lists nothing. The last case uses
    // the largest 32-bit signed integer: sections 1, 3 and 2147483647 give a, c and c, so a
    // repeated pair is kept. A reader that stepped an int past that count would overflow, and one
    // that tried every number would take very long.
    const read_case cases[] = {
        {"count 3 without image2", "[main]\ncount=3\n" + pairs, {a, c}},
        {"count 1 stops before image3", "[main]\ncount=1\n" + pairs, {a}},
        {"count missing", "[main]\n" + pairs, {}},
        {"count empty", "[main]\ncount=\n" + pairs, {}},
        {"count negative", "[main]\ncount=-3\n" + pairs, {}},
        {"count zero", "[main]\ncount=0\n" + pairs, {}},
        {"count not a number", "[main]\ncount=three\n" + pairs, {}},
        {"no main section", pairs, {}},
        {"sections out of order, listed by number", image3 + "[main]\ncount=3\n" + image1, {a, c}},
        {"empty main passed over",
         "[main]\ncount=3\n[image1]\nmain=\nleft=a.bmp\nright=ar.bmp\n" + image3,
         {c}},
        {"missing left passed over",
         "[main]\ncount=3\n[image1]\nmain=a-plexa.bmp\nright=ar.bmp\n" + image3,
         {c}},
        {"missing right passed over",
         "[main]\ncount=3\n[image1]\nmain=a-plexa.bmp\nleft=a.bmp\n" + image3,
         {c}},
        {"names are matched without regard to case",
         "[MAIN]\nCount=3\n[Image3]\nMAIN=c-plexa.bmp\nLeft=c.bmp\nright=cr.bmp\n",
         {c}},
        {"a number with a leading zero names another section",
         "[main]\ncount=3\n[image01]\nmain=a-plexa.bmp\nleft=a.bmp\nright=ar.bmp\n",
         {}},
        {"the largest count with one section",
         "[main]\ncount=2147483647\n[image2147483647]\nmain=c-plexa.bmp\nleft=c.bmp\n"
         "right=cr.bmp\n" +
             pairs,
         {a, c, c}},
    };
    // Within the loop c is the current case and hides the set_entry c that the table is built
    // from.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_set_file(ini_file::from_text(c.text), program_folder).entries, c.entries);
    }
}

TEST(set_file, the_folder_always_ends_in_a_separator) {
    struct folder_case {
        std::string text;
        std::string folder;
    };
    // A missing path and an empty one are different things: the first gives the program folder,
    // the second a lone separator.
    const folder_case cases[] = {
        {"[main]\ncount=0\n", program_folder},
        {"[main]\npath=" + native("D:\\stereo") + "\n", native("D:\\stereo\\")},
        {"[main]\npath=" + native("D:\\stereo\\") + "\n", native("D:\\stereo\\")},
        {"[main]\npath=\n", native("\\")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_set_file(ini_file::from_text(c.text), program_folder).folder, c.folder);
    }
}

TEST(set_file, a_missing_file_lists_nothing) {
    testing::temporary_folder folder;
    const auto set = read_set_file(folder.file("none.plexa"), program_folder);
    EXPECT_EQ(set.folder, program_folder);
    EXPECT_TRUE(set.entries.empty());
}

// What a killed run leaves is whole; what a cut copy, a wrong file or an emptied one leaves is
// refused when the set is named on purpose, never listed as fewer pairs.
TEST(set_file, a_set_named_on_purpose_must_be_whole) {
    testing::temporary_folder folder;
    const std::string two_pairs = "[main]\npath=/p/\ncount=2\n[image1]\nmain=a-plexa.bmp\n"
                                  "left=a.bmp\nright=ar.bmp\n[image2]\nmain=b-plexa.bmp\n"
                                  "left=b.bmp\nright=br.bmp\n";
    const std::string no_count = "Not a set file: its [main] section gives no pair count";
    const std::string second_missing =
        "The set is cut short or damaged: pair 2 of 2 is missing or incomplete";
    struct whole_case {
        std::string name;
        std::string text;
        std::string failure; // "" when it reads
        // Compared only when the file reads; the cases that must fail carry 0 as a filler.
        std::size_t pairs;
    };
    // A key with an empty value counts as present, so its pair is passed over without an error,
    // while a key that is not there makes the set damaged. The cut inside a pair keeps the four
    // letters "left" but not the "=", so pair 2 has neither a left nor a right key. The random
    // bytes are given with their length, 9, because a zero byte among them would otherwise end the
    // string.
    const std::vector<whole_case> cases = {
        {"whole", two_pairs, "", 2},
        {"no pair done", "[main]\ncount=0\n", "", 0},
        {"an empty value passes its pair over",
         "[main]\ncount=1\n[image1]\nmain=\nleft=a\nright=b\n", "", 0},
        {"older sections past the count", two_pairs + "[image3]\nmain=c\n", "", 2},
        {"empty", "", no_count, 0},
        {"random bytes", std::string("\x89\x01\xFE[\0=z\n\xC3", 9), no_count, 0},
        {"count not a number", "[main]\ncount=two\n", no_count, 0},
        {"negative count", "[main]\ncount=-1\n", no_count, 0},
        {"cut inside a pair", two_pairs.substr(0, two_pairs.find("left=b.bmp") + 4), second_missing,
         0},
        {"cut between pairs", two_pairs.substr(0, two_pairs.find("[image2]")), second_missing, 0},
        {"a huge count in a small file", "[main]\ncount=2147483647\n",
         "The set is cut short or damaged: pair 1 of 2147483647 is missing or incomplete", 0},
    };
    for (const whole_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("set.plexa");
        testing::write_whole_file(path, c.text);
        try {
            const set_contents set = read_named_set_file(path);
            // Reached only when the read succeeded, so a case that should have been refused fails
            // here on its non-empty message.
            EXPECT_EQ(c.failure, "");
            EXPECT_EQ(set.entries.size(), c.pairs);
        } catch (const file_error& failure) {
            EXPECT_EQ(failure.what(), "Cannot read file \"" + path + "\". " + c.failure);
            EXPECT_EQ(failure.path(), path);
        }
    }
}

TEST(set_file, merging_refuses_one_anaglyph_made_from_different_pictures) {
    const std::string folder = native("D:\\stereo\\");
    const set_contents first{folder, {hall, tree}};
    const set_contents same_again{folder, {tree}};
    const set_contents other_right{folder, {{"hall_l-plexa.bmp", "hall_l.bmp", "other_r.bmp"}}};
    // Other names in another folder that come to the same anaglyph file.
    const set_contents by_another_way{native("D:\\stereo\\deeper\\"),
                                      {{"hall_l-plexa.bmp", native("..\\hall_l.bmp"), "r.bmp"}}};

    // The tree pair is in both sets with the same pictures, so it is no conflict and is listed
    // once.
    EXPECT_EQ(merge_sets({first, same_again}).entries, (std::vector<set_entry>{hall, tree}));
    for (const set_contents& clashing : {other_right, by_another_way}) {
        try {
            // The set without the hall pair comes first, so the expected positions show that sets
            // are numbered from 0 in the order given: the clash lies between 1 and 2.
            merge_sets({same_again, first, clashing});
            ADD_FAILURE() << "merged";
        } catch (const set_conflict& conflict) {
            // For by_another_way too the anaglyph is expected in the stereo folder, not in deeper:
            // its left name climbs out of deeper and lands on the same hall_l.bmp.
            EXPECT_EQ(conflict.anaglyph(), absolute_path(folder + "hall_l-plexa.bmp"));
            EXPECT_EQ(conflict.first_set(), 1u);
            EXPECT_EQ(conflict.second_set(), 2u);
        }
    }
}

TEST(set_file, only_the_exact_extension_names_a_set) {
    struct extension_case {
        std::string name;
        bool accepted;
    };
    // Case matters here, unlike for the section and key names inside the file. The dot is part of
    // the extension, so "setplexa" and "plexa" are refused, while ".plexa" passes with nothing
    // before it.
    const extension_case cases[] = {
        {"set.plexa", true},  {native("D:\\stereo\\set.plexa"), true},
        {".plexa", true},     {"set.PLEXA", false},
        {"set.Plexa", false}, {"set.plexa.bak", false},
        {"setplexa", false},  {"plexa", false},
        {"set", false},       {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(has_set_extension(c.name), c.accepted);
    }
}

} // namespace
} // namespace plexa
