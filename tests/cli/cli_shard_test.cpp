/*
 * Exercises splitting a batch into shards and joining the resulting sets again, by running
 * plexa-cli as a separate process and checking exit statuses, messages, set files and picture
 * bytes. In the batch tests, pictures and lists go into one temporary folder and explicitly named
 * sets into another, so that a snapshot of the first shows what the batch wrote there. The sharded
 * run is judged against an unsharded one over an archive made alike. Further tests fix how lists
 * are parsed, which shard numbers are accepted, when an existing anaglyph is skipped and how
 * merging rewrites paths.
 */
#include "cli/cli_runner.h"
#include "cli/cli_test_support.h"
#include "compose/composer.h"
#include "platform/core/native_path.h"
#include "picture/picture_file.h"
#include "sets/set_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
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
using testing::shell_quoted;

// The brackets show where an argument begins and ends, so that an empty one or one with spaces can
// be told in a failure: "a b" and "" give " [a b] []".
std::string shown(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        text += " [" + argument + "]";
    }
    return text;
}

// Works on a copy and orders by left, then right, then main, so that two sets can be compared
// whatever order their pairs were listed in.
std::vector<set_entry> sorted(std::vector<set_entry> entries) {
    std::sort(entries.begin(), entries.end(), [](const set_entry& a, const set_entry& b) {
        return std::tie(a.left, a.right, a.main) < std::tie(b.left, b.right, b.main);
    });
    return entries;
}

// An archive of pairs in a folder of its own: the left pictures at the top, the right ones in
// "sub", and lists/list.txt naming them relative to itself. Two archives made alike hold the
// same bytes under the same relative names.
struct archive {
    // Nine pairs give three shards three each: list pairs 1, 4, 7, then 2, 5, 8, then 3, 6, 9.
    // Indices in this struct count from 0, while the program's messages count from 1.
    static constexpr int pair_count = 9;
    // Index 4 is therefore told as pair 5.
    static constexpr int missing_pair = 4; // its right picture does not exist

    explicit archive(const testing::temporary_folder& root) : root(root) {
        fs::create_directories(root.path() / "sub");
        fs::create_directories(root.path() / "lists");
        std::string list = "# left\tright\n";
        for (int pair = 0; pair < pair_count; ++pair) {
            const std::string number = std::to_string(pair);
            // The pictures of a pair share a height of 9, 10 or 11, but either may be the wider
            // one: pair 0 is 30 against 28, pair 2 is 32 against 32, pair 8 is 38 against 44. The
            // last argument to patterned, 2 * pair or 2 * pair + 1, is different for each picture.
            const std::int32_t height = 9 + pair % 3;
            write_bmp_file(patterned(30 + pair, height, 2 * pair), root.file(left_name(pair)));
            if (pair != missing_pair) {
                write_bmp_file(patterned(28 + 2 * pair, height, 2 * pair + 1),
                               root.file(right_name(pair)));
            }
            // The list lies in "lists", hence the leading ../ on both paths. The pair without a
            // right picture is listed all the same, which is what makes it fail.
            list += "../" + left_name(pair) + "\t../" + right_name(pair) + "\n";
        }
        testing::write_whole_file(list_path(), list);
    }

    static std::string left_name(int pair) { return "p" + std::to_string(pair) + "_l.bmp"; }
    static std::string right_name(int pair) {
        return std::string("sub") + path_separator + "p" + std::to_string(pair) + "_r.bmp";
    }
    // The name that batch gives the anaglyph of left_name(pair), beside the left picture; the
    // tests use it to remove, spoil or look up one result.
    static std::string output_name(int pair) { return "p" + std::to_string(pair) + "_l-plexa.bmp"; }
    std::string list_path() const { return root.file("lists/list.txt"); }

    // Only a reference, so the folder must outlive the archive.
    const testing::temporary_folder& root;
};

// The corrections every run below shares: the first pair of the list composes with them, the
// others with them rebased, which gives other pictures.
const std::vector<std::string> corrections = {"--red-x", "2", "--cyan-x", "5"};

// Runs `plexa-cli batch --pairs-from LIST --shard K/count --set SETS/shard-K.plexa ARGUMENTS` for
// every K at the same time, through GNU parallel where it is installed; returns the exit status
// of each shard and leaves its standard error in LOGS/err-K.
std::vector<int> run_shards_side_by_side(const std::string& list, int count,
                                         const std::vector<std::string>& arguments,
                                         const testing::temporary_folder& logs) {
    // Each {} stands for the shard number: in K/count, in the set's name and in the two log names
    // below. Shards running at the same time thus write to files of their own. The braces may sit
    // inside quoted words, because they are replaced in the text before a shell reads it.
    std::string shard = shell_quoted(PLEXA_CLI_PATH) + " batch --pairs-from " + shell_quoted(list) +
                        " --shard {}/" + std::to_string(count) + " --set " +
                        shell_quoted(logs.file("shard-{}.plexa"));
    for (const std::string& argument : arguments) {
        shard += " " + shell_quoted(argument);
    }
    // The echo comes last, so the shell's own result is that of echo, and a shard that reports
    // failed pairs does not make the whole command fail. Its status is read from the file instead.
    shard += " 2>" + shell_quoted(logs.file("err-{}")) + "; echo $? >" +
             shell_quoted(logs.file("status-{}"));
    std::string numbers;
    for (int number = 1; number <= count; ++number) {
        numbers += " " + std::to_string(number);
    }
    std::string command;
    if (std::system("command -v parallel >/dev/null 2>&1") == 0) {
        // The command goes to parallel as one word; it fills in {} and hands it to a shell.
        command = "parallel --will-cite -j " + std::to_string(count) + " " + shell_quoted(shard) +
                  " :::" + numbers;
    } else {
        command = "(";
        for (int number = 1; number <= count; ++number) {
            std::string one = shard;
            // The search starts from the front each time; the digits put in hold no braces, so it
            // runs out of matches and ends.
            for (auto at = one.find("{}"); at != std::string::npos; at = one.find("{}")) {
                one.replace(at, 2, std::to_string(number));
            }
            command += "{ " + one + "; } & ";
        }
        // Without operands, wait waits for all the background shards and returns 0, so the status
        // files are complete when std::system returns.
        command += "wait)";
    }
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<int> statuses;
    // Element number - 1 belongs to shard `number`. std::stoi stops at the newline that echo adds,
    // and throws if a file holds no number.
    for (int number = 1; number <= count; ++number) {
        statuses.push_back(
            std::stoi(testing::read_whole_file(logs.file("status-" + std::to_string(number)))));
    }
    return statuses;
}

// The steps build on each other: a whole run, three shards over a like archive, a comparison of
// files, a merge of the three sets, and last one shard run again over what the earlier steps left.
TEST(cli_shards, side_by_side_they_write_what_one_whole_run_writes) {
#ifdef _WIN32
    GTEST_SKIP() << "the shards are started through a POSIX shell";
#endif
    // Rebasing has to change these corrections. If it did not, a shard that took its own first
    // pair, such as list pair 2, for the first of the whole list would compose the same picture
    // and go unnoticed.
    ASSERT_NE(rebased_corrections({2, 0, 5, 0}), (layer_corrections{2, 0, 5, 0}))
        << "corrections that a wrong first pair would show";
    // Sets and logs stay out of the two archive folders, whose contents are compared file by file
    // below.
    const testing::temporary_folder whole_root;
    const testing::temporary_folder sharded_root;
    const testing::temporary_folder logs;
    const archive whole(whole_root);
    const archive sharded(sharded_root);

    std::vector<std::string> arguments = {
        "--pairs-from", whole.list_path(), "--set", logs.file("whole.plexa"), "--jobs", "1",
        "--quiet"};
    arguments.insert(arguments.end(), corrections.begin(), corrections.end());
    arguments.insert(arguments.begin(), "batch");
    const cli_run whole_run = testing::run_cli(arguments);
    // One failing pair makes the status 1, although the other eight are written.
    EXPECT_EQ(whole_run.status, 1) << whole_run.err;
    EXPECT_TRUE(contains(whole_run.err, "1 of 9 pairs failed")) << whole_run.err;

    // Two jobs here against one in the whole run: the number of jobs must not change the files
    // either.
    std::vector<std::string> shard_arguments = {"--jobs", "2", "--quiet"};
    shard_arguments.insert(shard_arguments.end(), corrections.begin(), corrections.end());
    const std::vector<int> statuses =
        run_shards_side_by_side(sharded.list_path(), 3, shard_arguments, logs);
    // Pair 5 of the list, the one that fails, is the second pair of shard 2.
    EXPECT_EQ(statuses, (std::vector<int>{0, 1, 0}));
    // The message gives the pair's place in the whole list, 5, and not its place in the shard, 2.
    // The path is the list's folder joined with the entry as written, so the ".." is still in it.
    EXPECT_TRUE(contains(testing::read_whole_file(logs.file("err-2")),
                         "pair 5 (" + sharded.root.file("lists/../" + archive::left_name(4))))
        << testing::read_whole_file(logs.file("err-2"));

    const std::map<std::string, std::string> written = files_below(whole_root.path());
    // That is 17 pictures, 1 list and 8 anaglyphs, 26 files in all.
    EXPECT_EQ(written.size(), 2 * archive::pair_count - 1 + 1 + (archive::pair_count - 1))
        << "pictures, the list and an anaglyph for every pair but the failing one";
    EXPECT_TRUE(files_below(sharded_root.path()) == written) << "the same files, byte for byte";

    // Every pair the whole run listed, once, the folder the pictures' own.
    const cli_run merge =
        testing::run_cli({"merge-sets", logs.file("merged.plexa"), logs.file("shard-1.plexa"),
                          logs.file("shard-2.plexa"), logs.file("shard-3.plexa")});
    ASSERT_EQ(merge.status, 0) << merge.err;
    EXPECT_EQ(merge.out, "8 pairs listed in " + logs.file("merged.plexa") + "\n");
    const set_contents merged = read_set_file(logs.file("merged.plexa"), "/program/");
    const set_contents listed = read_set_file(logs.file("whole.plexa"), "/program/");
    // Each set names the folder of its own archive, but the entries are relative to it and so can
    // be equal. They are sorted because merging goes shard by shard, which puts list pair 4 ahead
    // of pair 2.
    EXPECT_EQ(merged.folder, to_utf8(sharded_root.path()) + path_separator);
    EXPECT_EQ(listed.entries.size(), 8u);
    EXPECT_EQ(sorted(merged.entries), sorted(listed.entries));

    // A shard run again after losing an anaglyph makes only that one again.
    fs::remove(sharded_root.path() / archive::output_name(1));
    // Shard 2 holds list pairs 2, 5 and 8. The removed anaglyph, index 1, is pair 2 and is made
    // again; pair 8 is skipped; pair 5 fails as before and keeps the status at 1. There is no
    // --quiet, as the lines told for single pairs are counted below.
    std::vector<std::string> again = {
        "batch",           "--pairs-from", sharded.list_path(),       "--shard", "2/3",
        "--skip-existing", "--set",        logs.file("shard-2.plexa")};
    again.insert(again.end(), corrections.begin(), corrections.end());
    const cli_run rerun = testing::run_cli(again);
    EXPECT_EQ(rerun.status, 1) << rerun.err;
    EXPECT_EQ(count_of(rerun.err, " written\n"), 1u) << rerun.err;
    EXPECT_EQ(count_of(rerun.err, " is up to date, skipped\n"), 1u) << rerun.err;
    EXPECT_TRUE(files_below(sharded_root.path()) == written);
}

// Makes the anaglyphs once, sets the file times so that chosen pairs each meet a different case,
// then runs again with --skip-existing. The times are set by hand because files written moments
// apart could carry the same one.
TEST(cli_shards, skip_existing_leaves_out_only_anaglyphs_newer_than_both_pictures) {
    const testing::temporary_folder root;
    const testing::temporary_folder logs;
    const archive pairs(root);
    std::vector<std::string> arguments = {
        "batch", "--pairs-from", pairs.list_path(), "--set", logs.file("set.plexa"), "--jobs", "2"};
    arguments.insert(arguments.end(), corrections.begin(), corrections.end());
    ASSERT_EQ(testing::run_cli(arguments).status, 1);
    const std::map<std::string, std::string> made = files_below(root.path());

    // Pictures from long ago, anaglyphs from a while later, then some of them spoilt.
    const auto then = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Pictures end up an hour old and anaglyphs ten minutes younger, so before the spoiling below
    // every anaglyph is newer than both its pictures.
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
        const bool anaglyph = contains(to_utf8(entry.path().filename()), "-plexa");
        fs::last_write_time(entry.path(), anaglyph ? then + std::chrono::minutes(10) : then);
    }
    // The time is set after the write, since writing would move it to the present. "spoilt" is no
    // picture, so the content found later tells whether the file was made again.
    const auto spoil = [&](int pair, fs::file_time_type time) {
        testing::write_whole_file(root.file(archive::output_name(pair)), "spoilt");
        fs::last_write_time(root.path() / archive::output_name(pair), time);
    };
    spoil(0, then + std::chrono::minutes(10));         // newer than both: left alone
    fs::remove(root.path() / archive::output_name(1)); // missing: made
    spoil(2, then + std::chrono::minutes(10));         // a picture changed since: made again
    // Only the right picture moves past the anaglyph, to minute 20 against 10, so a check of the
    // left picture alone would miss it.
    fs::last_write_time(root.path() / archive::right_name(2), then + std::chrono::minutes(20));
    spoil(3, then); // as old as its pictures, not newer: made again

    arguments.push_back("--skip-existing");
    // Pairs 0, 5, 6, 7 and 8 are skipped and 1, 2 and 3 made again. The 8 told as written
    // therefore includes the 5 skipped ones, and pair 4 is the failure.
    const cli_run run = testing::run_cli(arguments);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(contains(run.err, "plexa-cli: 1 of 9 pairs failed, 8 written (5 of them up to "
                                  "date, skipped), listed in " +
                                      logs.file("set.plexa") + "\n"))
        << run.err;
    for (const int pair : {0, 5, 6, 7, 8}) {
        // Named as the list names its left picture.
        const std::string line =
            root.file("lists/../" + archive::output_name(pair)) + " is up to date, skipped";
        EXPECT_EQ(count_of(run.err, line), 1u) << line << "\n" << run.err;
    }
    std::map<std::string, std::string> now = files_below(root.path());
    // Still spoilt, as the skip goes by file times and not by content. The good bytes are then put
    // into the snapshot, so that one comparison covers all the other files.
    EXPECT_EQ(now[archive::output_name(0)], "spoilt");
    now[archive::output_name(0)] = made.at(archive::output_name(0));
    EXPECT_TRUE(now == made) << "pairs 1 to 3 made again as before";
    EXPECT_EQ(read_set_file(logs.file("set.plexa"), "/program/").entries.size(), 8u)
        << "skipped pairs are listed too";
}

// Each test starts with the same six small pictures in `root`. The set goes to `logs`, so that a
// batch changes `root` only by the anaglyphs it writes.
class cli_pairs_from : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root.path() / "lists");
        for (const char* name : {"hall_l.bmp", "hall_r.bmp", "tree.left.bmp", "tree.right.bmp",
                                 "two words_l.bmp", "#hash_r.bmp"}) {
            // All are 12x7, and the last argument is the length of the name, so that a picture
            // depends on its name alone: 10 for hall_l.bmp, 13 for tree.left.bmp.
            write_bmp_file(patterned(12, 7, static_cast<int>(std::string(name).size())),
                           root.file(name));
        }
    }

    // Runs a batch over `list`, written as lists/NAME, from a folder where none of its
    // relative paths lead anywhere.
    cli_run run_list(const std::string& name, const std::string& list,
                     std::vector<std::string> more = {}) {
        // Calls within one test share the list and set.plexa, so a test that checks that a file is
        // absent must remove it between calls.
        testing::write_whole_file(root.file("lists/" + name), list);
        std::vector<std::string> arguments = {
            "batch", "--pairs-from",         root.file("lists/" + name),
            "--set", logs.file("set.plexa"), "--jobs",
            "1"};
        // `more` goes last, which lets a caller end the command line with an option that lacks its
        // value.
        arguments.insert(arguments.end(), more.begin(), more.end());
        return testing::run_cli(arguments, to_utf8(elsewhere.path()));
    }

    const testing::temporary_folder root;
    const testing::temporary_folder logs;
    const testing::temporary_folder elsewhere;
};

// Each list goes through a real batch, and the set it leaves shows how the paths were resolved.
TEST_F(cli_pairs_from, reads_one_pair_a_line_relative_to_the_list) {
    const std::string top = to_utf8(root.path()) + path_separator;
    // The fields are main, left and right, relative to the pictures' folder. In the next entry
    // -plexa goes ahead of ".left.bmp", not just ahead of ".bmp".
    const set_entry hall{"hall_l-plexa.bmp", "hall_l.bmp", "hall_r.bmp"};
    const set_entry tree{"tree-plexa.left.bmp", "tree.left.bmp", "tree.right.bmp"};
    const set_entry words{"two words_l-plexa.bmp", "two words_l.bmp", "#hash_r.bmp"};
    struct list_case {
        const char* name;
        std::string text;
        std::vector<set_entry> pairs;
    };
    // In turn: comments and blank lines, a byte order mark with CRLF line ends, several tabs as
    // one separator, a last line without an end, names with a space or a #, absolute paths, and
    // tabs at the edges. The comment holds a tab, so it would pass for a pair if the # were not
    // looked at first; in ../#hash_r.bmp the # does not open the line and belongs to the name.
    const std::vector<list_case> cases = {
        {"list.txt", "../hall_l.bmp\t../hall_r.bmp\n", {hall}},
        {"list.txt", "# a comment\tlike a pair\n\n   \n\t\n../hall_l.bmp\t../hall_r.bmp\n", {hall}},
        {"list.txt",
         "\xEF\xBB\xBF../hall_l.bmp\t../hall_r.bmp\r\n\r\n../tree.left.bmp\t"
         "../tree.right.bmp\r\n",
         {hall, tree}},
        {"list.txt",
         "../tree.left.bmp\t\t\t../tree.right.bmp\n../hall_l.bmp\t../hall_r.bmp",
         {tree, hall}},
        {"list.txt", "../two words_l.bmp\t../#hash_r.bmp\n", {words}},
        {"list.txt", top + "hall_l.bmp\t" + top + "hall_r.bmp\n", {hall}},
        {"list.tsv", "\t../hall_l.bmp\t../hall_r.bmp\t\n", {hall}},
        // A set file read as a list: its own folder when it names none.
        {"pairs.plexa",
         "[main]\ncount=2\n[image1]\nmain=a\nleft=../tree.left.bmp\nright=../tree.right.bmp\n"
         "[image2]\nmain=b\nleft=../hall_l.bmp\nright=../hall_r.bmp\n",
         {tree, hall}},
        {"pairs.plexa",
         "[main]\npath=" + top +
             "\ncount=1\n[image1]\nmain=a\nleft=hall_l.bmp\n"
             "right=hall_r.bmp\n",
         {hall}},
    };
    for (const list_case& each : cases) {
        SCOPED_TRACE(each.text);
        const cli_run run = run_list(each.name, each.text);
        ASSERT_EQ(run.status, 0) << run.err;
        const set_contents set = read_set_file(logs.file("set.plexa"), "/program/");
        // The way the list spells a path leaves no trace: lists/../hall_l.bmp and the absolute
        // form both end as hall_l.bmp in this folder. The entries keep the order of the list, so
        // {tree, hall} would not equal {hall, tree}.
        EXPECT_EQ(set.folder, top);
        EXPECT_EQ(set.entries, each.pairs);
        for (const set_entry& pair : each.pairs) {
            EXPECT_TRUE(fs::exists(root.path() / pair.main)) << pair.main;
        }
    }
}

TEST_F(cli_pairs_from, a_list_that_is_no_list_of_pairs_is_refused_naming_the_line) {
    struct wrong_list {
        std::string text;
        std::string message; // a part of it
    };
    const std::string list = root.file("lists/list.txt");
    const std::vector<wrong_list> cases = {
        {"../hall_l.bmp\n", list + ":1: one path alone"},
        {"../hall_l.bmp ../hall_r.bmp\n", list + ":1: one path alone"},
        {"# pairs\n\n../hall_l.bmp\t../hall_r.bmp\n../a\t../b\t../c\n", list + ":4: 3 paths"},
        {"../hall_l.bmp\t../hall_r.bmp\r\n\r\n\t../tree.left.bmp\r\n", list + ":3: one path"},
        {"", list + " lists no pair"},
        {"# nothing yet\n\n", list + " lists no pair"},
    };
    // Taken before any list is written, which is why each round removes list.txt again before it
    // compares.
    const std::map<std::string, std::string> before = files_below(root.path());
    for (const wrong_list& each : cases) {
        SCOPED_TRACE(each.text);
        const cli_run run = run_list("list.txt", each.text);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(contains(run.err, "plexa-cli: " + each.message)) << run.err;
        fs::remove(root.path() / "lists" / "list.txt");
        EXPECT_TRUE(files_below(root.path()) == before) << "nothing written";
        EXPECT_FALSE(fs::exists(logs.path() / "set.plexa"));
    }

    // A list that cannot be opened ends with status 2, as a malformed one does, and not with the 1
    // of a failed pair.
    const cli_run missing = testing::run_cli({"batch", "--pairs-from", root.file("none.txt")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(contains(missing.err, "Cannot open file \"" + root.file("none.txt") +
                                          "\". No such file or directory"))
        << missing.err;
    // The list is good here; what is refused is naming two pictures beside it.
    const cli_run both = run_list("list.txt", "../hall_l.bmp\t../hall_r.bmp\n",
                                  {root.file("tree.left.bmp"), root.file("tree.right.bmp")});
    EXPECT_EQ(both.status, 2);
    EXPECT_TRUE(contains(both.err, "not both")) << both.err;
}

// Pairs are dealt out in turn, pair i to shard (i - 1) % N + 1. Of three pairs, 2/3 gets pair 2
// alone, and 5/7 gets none, which still counts as success.
TEST_F(cli_pairs_from, shard_takes_k_of_n_or_is_a_usage_error) {
    const std::string three = "../hall_l.bmp\t../hall_r.bmp\n../tree.left.bmp\t../tree.right.bmp\n"
                              "../two words_l.bmp\t../#hash_r.bmp\n";
    // Pairs 1 and 3 write the same anaglyph, pair 2 reads it: only shards that keep all three
    // together, or 1 and 3 apart from 2 when 2 reads nothing of theirs, may run.
    const std::string overlapping = "../hall_l.bmp\t../hall_r.bmp\n../tree.left.bmp\t"
                                    "../tree.right.bmp\n../hall_l.bmp\t../tree.right.bmp\n";
    // The left picture of pair 2 is the anaglyph that pair 1 writes, so pair 2 depends on pair 1
    // having run, an order that separate shards do not keep between them.
    const std::string reading =
        "../hall_l.bmp\t../hall_r.bmp\n../hall_l-plexa.bmp\t../hall_r.bmp\n";
    const std::string written = root.file("hall_l-plexa.bmp");
    struct shard_case {
        std::string list;
        std::string shard;
        int status;
        std::string message; // a part of it
    };
    // With N = 2, the overlapping pairs 1 and 3 both fall to shard 1 and may run. With N = 3 they
    // part, and the run is refused although shard 2 holds neither of them: the check covers the
    // whole list, not just the shard's own pairs.
    const std::vector<shard_case> cases = {
        {three, "1/1", 0, "all 3 pairs written"},
        {three, "2/3", 0, "all 1 pairs written"},
        {three, "5/7", 0, "all 0 pairs written"},
        {overlapping, "1/2", 0, "all 2 pairs written"},
        {overlapping, "2/3", 2, "pairs 1 and 3 fall in different shards but share " + written},
        {reading, "1/2", 2, "pairs 1 and 2 fall in different shards but share " + written},
        {three, "0/3", 2, "--shard needs K/N, two whole numbers with 1 <= K <= N, not '0/3'"},
        {three, "4/3", 2, "not '4/3'"},
        {three, "1/0", 2, "not '1/0'"},
        {three, "-1/3", 2, "not '-1/3'"},
        {three, "3", 2, "not '3'"},
        {three, "", 2, "not ''"},
        {three, "/3", 2, "not '/3'"},
        {three, "1/", 2, "not '1/'"},
        {three, "a/3", 2, "not 'a/3'"},
        {three, "1/3/3", 2, "not '1/3/3'"},
        {three, " 1/3", 2, "not ' 1/3'"},
        {three, "1.0/3", 2, "not '1.0/3'"},
        {three, "1/99999999999", 2, "not '1/99999999999'"},
    };
    for (const shard_case& each : cases) {
        SCOPED_TRACE(each.shard + "\n" + each.list);
        // Both are cleared first, so that whatever is found after the run comes from this case
        // alone.
        fs::remove(written);
        fs::remove(logs.path() / "set.plexa");
        const cli_run run = run_list("list.txt", each.list, {"--shard", each.shard});
        EXPECT_EQ(run.status, each.status) << run.err;
        EXPECT_TRUE(contains(run.err, each.message)) << run.err;
        // Status 2 has to come before any work, so neither the anaglyph nor the set may have
        // appeared.
        if (each.status == 2) {
            EXPECT_TRUE(contains(run.err, "Try 'plexa-cli batch --help'")) << run.err;
            EXPECT_FALSE(fs::exists(written));
            EXPECT_FALSE(fs::exists(logs.path() / "set.plexa"));
        } else {
            // A merge that names the sets of all N shards then finds each of them, even when N
            // exceeds the number of pairs.
            EXPECT_TRUE(fs::exists(logs.path() / "set.plexa")) << "also when the shard is empty";
        }
    }
    // run_list puts this option at the very end, so no argument follows that could be taken as its
    // value.
    const cli_run no_value = run_list("list.txt", three, {"--shard"});
    EXPECT_EQ(no_value.status, 2);
    EXPECT_TRUE(contains(no_value.err, "option '--shard' needs a value")) << no_value.err;
}

// Without --set, the name is made from the shard, last-set-K-of-N.plexa, in the working folder.
// Shards started in the same folder so keep their sets apart, and the plain last-set.plexa is not
// written.
TEST_F(cli_pairs_from, a_shard_lists_its_pairs_in_a_set_of_its_own_unless_told) {
    const std::string list = "../hall_l.bmp\t../hall_r.bmp\n../tree.left.bmp\t../tree.right.bmp\n";
    testing::write_whole_file(root.file("lists/list.txt"), list);
    for (const char* shard : {"1/2", "2/2"}) {
        const cli_run run = testing::run_cli(
            {"batch", "--pairs-from", root.file("lists/list.txt"), "--shard", shard, "--quiet"},
            to_utf8(elsewhere.path()));
        EXPECT_EQ(run.status, 0) << run.err;
    }
    EXPECT_EQ(read_set_file(elsewhere.file("last-set-1-of-2.plexa"), "/").entries,
              (std::vector<set_entry>{{"hall_l-plexa.bmp", "hall_l.bmp", "hall_r.bmp"}}));
    EXPECT_EQ(read_set_file(elsewhere.file("last-set-2-of-2.plexa"), "/").entries,
              (std::vector<set_entry>{{"tree-plexa.left.bmp", "tree.left.bmp", "tree.right.bmp"}}));
    EXPECT_FALSE(fs::exists(elsewhere.path() / "last-set.plexa"));
}

// Merging works on paths alone: none of the pictures named here exists, and neither does the
// folder "a" that the result is relative to.
TEST(cli_merge_sets, joins_sets_once_each_relative_to_the_first_folder) {
    const testing::temporary_folder folder;
    const std::string top = to_utf8(folder.path()) + path_separator;
    fs::create_directories(folder.path() / "b" / "deep");
    const std::string b = top + "b" + path_separator;
    // The set lies in the top folder but names "a" as its own, so its 1.bmp means a/1.bmp and not
    // a file beside the set.
    testing::write_whole_file(folder.file("a.plexa"),
                              "[main]\npath=" + top +
                                  "a\ncount=2\n[image1]\nmain=1-plexa.bmp\n"
                                  "left=1.bmp\nright=1r.bmp\n[image2]\nmain=2-plexa.bmp\n"
                                  "left=2.bmp\nright=../b/2r.bmp\n");
    // The second entry is the second pair of a.plexa seen from "b": ../a/2.bmp is a/2.bmp, and
    // 2r.bmp is b/2r.bmp. It must count once. The third entry has an empty main and does not reach
    // the result.
    testing::write_whole_file(
        folder.file("b/b.plexa"),
        "[main]\npath=" + b +
            "\ncount=3\n[image1]\nmain=3-plexa.bmp\n"
            "left=3.bmp\nright=deep/3r.bmp\n[image2]\nmain=2-plexa.bmp\n"
            "left=../a/2.bmp\nright=2r.bmp\n[image3]\nmain=\nleft=x\nright=y\n");
    // No folder of its own: its pictures lie beside it. Nothing listed: adds nothing.
    testing::write_whole_file(folder.file("b/deep/c.plexa"),
                              "[main]\ncount=1\n[image1]\nmain=4-plexa.bmp\nleft=4.bmp\n"
                              "right=4r.bmp\n");
    testing::write_whole_file(folder.file("empty.plexa"), "[main]\ncount=0\n");
    testing::write_whole_file(folder.file("out.plexa"), "[main]\ncount=9\n[image9]\nmain=old\n");

    // empty.plexa comes first but lists no pair, so the result takes its folder from a.plexa. The
    // second mention of a.plexa adds nothing.
    const cli_run run = testing::run_cli({"merge-sets", "out.plexa", "empty.plexa", "a.plexa",
                                          native("b/b.plexa"), "a.plexa", native("b/deep/c.plexa")},
                                         to_utf8(folder.path()));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "4 pairs listed in out.plexa\n");
    const set_contents merged = read_set_file(folder.file("out.plexa"), "/program/");
    EXPECT_EQ(merged.folder, top + "a" + path_separator);
    // Two pairs from a, one new one from b and one from c make 4. Left and right are rewritten
    // relative to "a", so deep/3r.bmp of b turns into ../b/deep/3r.bmp, while main is kept as it
    // stands.
    const std::vector<set_entry> expected = {
        {"1-plexa.bmp", "1.bmp", "1r.bmp"},
        {"2-plexa.bmp", "2.bmp", native("../b/2r.bmp")},
        {"3-plexa.bmp", native("../b/3.bmp"), native("../b/deep/3r.bmp")},
        {"4-plexa.bmp", native("../b/deep/4.bmp"), native("../b/deep/4r.bmp")},
    };
    EXPECT_EQ(merged.entries, expected);
    EXPECT_FALSE(contains(testing::read_whole_file(folder.file("out.plexa")), "image9"))
        << "the merged set replaces the file whole";

    // A set merged into itself with another adds the other's pairs it lacks.
    const cli_run again = testing::run_cli(
        {"merge-sets", "out.plexa", "out.plexa", native("b/b.plexa")}, to_utf8(folder.path()));
    // out.plexa is input and output at once, so its pairs have to be read before the file is
    // replaced. b has nothing new to add here, and the same four entries remain in the same order.
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(read_set_file(folder.file("out.plexa"), "/").entries, expected);
}

TEST(cli_merge_sets, mistakes_and_failures_leave_the_output_as_it_was) {
    const testing::temporary_folder folder;
    const std::string old = "[main]\ncount=0\n";
    testing::write_whole_file(folder.file("out.plexa"), old);
    testing::write_whole_file(folder.file("a.plexa"), "[main]\ncount=0\n");
    struct call {
        std::vector<std::string> arguments;
        int status;
        std::string message; // a part of it
    };
    // Status 2 stands for a wrong command line, 1 for a file that cannot be read or created. The
    // ending is compared with regard to case, so .PLEXA is refused. With missing.plexa named last,
    // the sets before it are readable and yet the output must stay untouched, so writing may begin
    // only after every input has been read.
    const std::vector<call> calls = {
        {{}, 2, "merge-sets needs OUT and at least one set"},
        {{"out.plexa"}, 2, "merge-sets needs OUT and at least one set"},
        {{"out.txt", "a.plexa"}, 2, "'out.txt' does not end in .plexa"},
        {{"out.PLEXA", "a.plexa"}, 2, "'out.PLEXA' does not end in .plexa"},
        {{"out.plexa", "a.plexa", "--all"}, 2, "unknown option '--all'"},
        {{"out.plexa", "a.plexa", "missing.plexa"},
         1,
         "Cannot open file \"missing.plexa\". No such file or directory"},
        {{"out.plexa", "a.plexa", "."}, 1, "Cannot open file \".\""},
        {{native("missing/out.plexa"), "a.plexa"},
         1,
         "Cannot create file \"" + native("missing/out.plexa") + "\". No such file or directory"},
    };
    for (const call& each : calls) {
        std::vector<std::string> arguments = each.arguments;
        arguments.insert(arguments.begin(), "merge-sets");
        SCOPED_TRACE(shown(arguments));
        const cli_run run = testing::run_cli(arguments, to_utf8(folder.path()));
        EXPECT_EQ(run.status, each.status);
        EXPECT_TRUE(contains(run.err, "plexa-cli: " + each.message)) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(testing::read_whole_file(folder.file("out.plexa")), old);
        // The two are out.plexa and a.plexa; a third would be a wrongly created output or a
        // half-written one.
        EXPECT_EQ(files_below(folder.path()).size(), 2u) << "no file left behind";
    }
    // Help that was asked for goes to standard output with status 0, unlike the usage errors
    // above, which leave standard output empty.
    const cli_run help = testing::run_cli({"merge-sets", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(contains(help.out, "Usage: plexa-cli merge-sets OUT.plexa")) << help.out;
}

} // namespace
} // namespace plexa
