/*
 * Drives the compose command through run_cli and checks its exit status, its two output streams
 * and what it leaves on disk. Status 0 goes with a written picture or a help text, 1 with a run
 * that fails on its pictures, corrections or output, and 2 with arguments that make no valid call.
 * The fixture writes two small bitmaps, and tests compare results with compose_anaglyph on the
 * same pictures in memory. Counting the folder's entries with files_in shows whether a run left
 * something extra behind. The device and FIFO tests are built on non-Windows systems only.
 */
#include "cli/cli_runner.h"
#include "compose/composer.h"
#include "picture/bmp_codec.h"
#include "picture/picture_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace plexa {
namespace {

using testing::cli_run;
using testing::run_cli;

// Fills the picture with bytes that step by 7 and wrap at 256: with seed 1, byte 40 is 280 + 31 =
// 311, stored as 55. As 7 is odd, a value returns only after 256 bytes, so a shifted or cropped
// picture does not look like the original. Seeds 1 and 2 differ by 31 in each byte.
Bitmap patterned(std::int32_t width, std::int32_t height, int seed) {
    Bitmap picture(width, height);
    for (std::size_t i = 0; i < picture.byte_count(); ++i) {
        picture.data()[i] = static_cast<std::uint8_t>(i * 7 + seed * 31);
    }
    return picture;
}

// Counts the direct entries of the folder, subfolders included, without looking inside them. The
// braces stand for a default-made iterator, which marks the end of a directory.
std::size_t files_in(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// An empty part is found at position 0, so it matches any text. The table of failing calls relies
// on this where it gives no message to look for.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class cli_compose : public ::testing::Test {
protected:
    void SetUp() override {
        write_bmp_file(left, left_path);
        write_bmp_file(right, right_path);
    }

    // Must stay ahead of the paths below: members are initialised in order of declaration, and
    // those paths are made by calling folder.file.
    const testing::temporary_folder folder;
    const Bitmap left = patterned(10, 8, 1);
    const Bitmap right = patterned(10, 8, 2);
    const std::string left_path = folder.file("left.bmp");
    const std::string right_path = folder.file("right.bmp");
    // An extension that names no other format.
    const std::string output_path = folder.file("anaglyph.out");
};

TEST_F(cli_compose, writes_a_24_bit_bitmap_and_prints_size_and_corrections) {
    struct call {
        std::vector<std::string> arguments;
        // In the order red_x, red_y, cyan_x, cyan_y, which is not the order in which some calls
        // name the options.
        layer_corrections given;
        const char* line;
    };
    const std::string& l = left_path;
    const std::string& r = right_path;
    const std::string& o = output_path;
    // The pictures are 10 x 8. Red 2 and cyan 5 leave 10 - 5 = 5 columns, and the line shows them
    // with the shared 2 taken off, as 0 and 3. Red -3 and cyan -1 leave 7 columns and are shown
    // unchanged. An option given twice counts with its last value, so 9 then 2 leaves 8 columns. A
    // value may start with a dash, and a bare -- ends the options.
    const std::vector<call> calls = {
        {{l, r, o}, {}, "10x8 red_x=0 red_y=0 cyan_x=0 cyan_y=0"},
        {{l, r, o, "--red-x", "2", "--cyan-x", "5"},
         {2, 0, 5, 0},
         "5x8 red_x=0 red_y=0 cyan_x=3 cyan_y=0"},
        {{"--red-x=2", l, "--cyan-x", "5", r, o},
         {2, 0, 5, 0},
         "5x8 red_x=0 red_y=0 cyan_x=3 cyan_y=0"},
        {{l, r, o, "--red-x", "-3", "--cyan-x=-1", "--red-y", "1", "--cyan-y", "0"},
         {-3, 1, -1, 0},
         "7x7 red_x=-3 red_y=1 cyan_x=-1 cyan_y=0"},
        {{"--red-x", "9", "--red-x", "2", l, r, o},
         {2, 0, 0, 0},
         "8x8 red_x=2 red_y=0 cyan_x=0 cyan_y=0"},
        {{"--cyan-y", "-1", "--", l, r, o},
         {0, 0, 0, -1},
         "10x7 red_x=0 red_y=0 cyan_x=0 cyan_y=-1"},
    };
    for (const call& c : calls) {
        std::string shown;
        for (const std::string& argument : c.arguments) {
            shown += " " + argument;
        }
        SCOPED_TRACE(shown);
        // An output that already exists must be replaced, so each call starts with one that is no
        // bitmap.
        testing::write_whole_file(output_path, "previous");
        const cli_run run = run_cli([&] {
            std::vector<std::string> all{"compose"};
            all.insert(all.end(), c.arguments.begin(), c.arguments.end());
            return all;
        }());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::string(c.line) + "\n");
        EXPECT_EQ(run.err, "");

        const std::string written = testing::read_whole_file(output_path);
        // A bitmap's file header of 14 bytes and info header of 40 make 54. The check also keeps
        // the indexes 28 and 30 below inside the string; they are the low bytes of the bit count
        // and of the compression field.
        ASSERT_GE(written.size(), 54u);
        EXPECT_EQ(written.substr(0, 2), "BM") << "a bitmap file";
        EXPECT_EQ(static_cast<unsigned char>(written[28]), 24);
        EXPECT_EQ(static_cast<unsigned char>(written[30]), 0) << "uncompressed";
        Bitmap read_back;
        read_bmp_file(output_path, read_back);
        layer_corrections corrections = c.given;
        Bitmap expected;
        // Given the corrections as typed, not the reduced ones that the command prints.
        compose_anaglyph(left, right, corrections, expected);
        EXPECT_EQ(read_back, expected);
    }
    // The two input pictures and the one output that the calls share.
    EXPECT_EQ(files_in(folder.path()), 3u) << "no temporary file is left behind";
}

TEST_F(cli_compose, an_error_exits_with_1_and_leaves_the_output_as_it_was) {
    write_bmp_file(patterned(10, 5, 3), folder.file("short.bmp"));
    testing::write_whole_file(folder.file("notes.txt"), "not a picture");
    testing::write_whole_file(folder.file("broken.bmp"), "BM this is no bitmap");
    std::filesystem::create_directory(folder.path() / "a folder");
    struct failing_call {
        const char* name;
        std::vector<std::string> arguments;
        // Empty where there is no earlier output to protect, which skips both the writing of
        // "previous" and the check that it survived.
        std::string output;
        const char* message; // a part of the message that must be shown, or ""
    };
    const std::string& l = left_path;
    const std::string& r = right_path;
    const std::string& o = output_path;
    // Kept in a variable of its own because the table stores only a pointer from c_str(), which
    // must stay valid until the loop is done.
    const std::string heights_differ =
        "plexa-cli: The two pictures of a pair must be equally tall, these are not (\"" + l +
        "\" 8 pixels, \"" + folder.file("short.bmp") + "\" 5 pixels)\n";
    // A red_x of 10 on pictures 10 pixels wide leaves 10 - 10 = 0 columns, hence the crop message.
    // The ends of the range lie 4294967295 apart, more than a signed 32-bit number holds, and must
    // end in a message as well, not in a wrapped size.
    const std::vector<failing_call> calls = {
        {"missing left picture", {folder.file("missing.bmp"), r, o}, o, "missing.bmp"},
        {"missing right picture", {l, folder.file("missing.bmp"), o}, o, "missing.bmp"},
        {"unknown kind of picture", {folder.file("notes.txt"), r, o}, o, ""},
        {"malformed bitmap", {l, folder.file("broken.bmp"), o}, o, ""},
        {"pictures of different heights",
         {l, folder.file("short.bmp"), o},
         o,
         heights_differ.c_str()},
        {"corrections that crop everything",
         {l, r, o, "--red-x", "10"},
         o,
         "crop away the whole picture"},
        // Told with the corrections at fault, as given.
        {"corrections that overflow",
         {l, r, o, "--red-x", "65536", "--cyan-x", "-65536"},
         o,
         "plexa-cli: Integer overflow: the corrections red_x=65536 red_y=0 cyan_x=-65536 "
         "cyan_y=0 lie too far apart on one axis to compose\n"},
        {"corrections at the ends of their range",
         {l, r, o, "--red-x", "-2147483648", "--cyan-x", "2147483647"},
         o,
         "plexa-cli: Integer overflow: the corrections red_x=-2147483648 red_y=0 "
         "cyan_x=2147483647 cyan_y=0 lie too far apart on one axis to compose\n"},
        {"output in a missing folder",
         {l, r, folder.file("nowhere/out.bmp")},
         "",
         "out.bmp\". No such file or directory"},
        {"output is a folder", {l, r, folder.file("a folder")}, "", ""},
    };
    for (const failing_call& c : calls) {
        SCOPED_TRACE(c.name);
        if (!c.output.empty()) {
            testing::write_whole_file(c.output, "previous");
        }
        // Counted after "previous" is written, so that file belongs to the number and only what
        // the run itself adds or removes can change it.
        const std::size_t files_before = files_in(folder.path());
        std::vector<std::string> arguments{"compose"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const cli_run run = run_cli(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(contains(run.err, "plexa-cli: ")) << run.err;
        EXPECT_TRUE(contains(run.err, c.message)) << run.err;
        if (!c.output.empty()) {
            EXPECT_EQ(testing::read_whole_file(c.output), "previous");
        }
        EXPECT_EQ(files_in(folder.path()), files_before) << "nothing created beside it";
    }
    // The calls above had an output to preserve. Without one, a failed run must not leave an empty
    // or partial file in its place.
    std::filesystem::remove(output_path);
    EXPECT_EQ(run_cli({"compose", l, folder.file("short.bmp"), o}).status, 1);
    EXPECT_FALSE(std::filesystem::exists(output_path)) << "a failed run creates no output";
}

#ifndef _WIN32
// Copies of /dev/null and /dev/full made in the test's folder: the machine's own are never a
// target here.
TEST_F(cli_compose, a_device_as_output_is_written_into_and_stays_a_device) {
    const std::string null_device = folder.file("null");
    const std::string full_device = folder.file("full");
    // Making device nodes usually needs special rights, and a file system mounted without device
    // support lets them be made but not opened. The attempt to open the null device catches the
    // second case, and the test is then skipped instead of failed.
    if (::mknod(null_device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0 ||
        ::mknod(full_device.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0 ||
        !std::ifstream(null_device)) {
        GTEST_SKIP() << "no device nodes can be made or opened here";
    }
    const cli_run into_null = run_cli({"compose", left_path, right_path, null_device});
    EXPECT_EQ(into_null.status, 0) << into_null.err;
    const cli_run into_full = run_cli({"compose", left_path, right_path, full_device});
    // The full device opens normally and refuses the data itself, so this reaches an error that
    // appears only while writing.
    EXPECT_EQ(into_full.status, 1);
    EXPECT_EQ(into_full.err, "plexa-cli: Cannot write file \"" + full_device +
                                 "\". No space left on device\n");
    // Putting a finished temporary file in the output's place would turn the device into a regular
    // file; these two checks would notice.
    EXPECT_TRUE(std::filesystem::is_character_file(null_device));
    EXPECT_TRUE(std::filesystem::is_character_file(full_device));
    EXPECT_EQ(files_in(folder.path()), 4u) << "the two pictures and the two devices, nothing else";
}

// A FIFO that nobody writes to would hold a reader for good: every command that reads a picture
// or a list of pairs refuses it at once, names it and writes nothing.
TEST_F(cli_compose, a_fifo_named_as_input_is_refused_without_waiting_for_it) {
    const std::string fifo_picture = folder.file("waiting.jpg");
    const std::string fifo_list = folder.file("pairs.txt");
    ASSERT_EQ(::mkfifo(fifo_picture.c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(fifo_list.c_str(), 0644), 0);
    const std::string refused = "\"" + fifo_picture + "\". Not a regular file";
    // A FIFO given as a picture is a failed run with status 1, while one given as the list of
    // pairs counts as a usage error with status 2. If a command did open one for reading, this
    // test would hang instead of reporting a failure.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    } calls[] = {
        {{"compose", fifo_picture, right_path, output_path}, 1, refused},
        {{"compose", left_path, fifo_picture, output_path}, 1, refused},
        {{"align", fifo_picture, right_path}, 1, refused},
        {{"batch", "--pairs-from", fifo_list}, 2, "\"" + fifo_list + "\". Not a regular file"},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.arguments[0]);
        const cli_run run = run_cli(call.arguments);
        EXPECT_EQ(run.status, call.status);
        EXPECT_TRUE(contains(run.err, call.message)) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(output_path));
    EXPECT_EQ(files_in(folder.path()), 4u) << "the two pictures and the two FIFOs, nothing else";
}
#endif

TEST_F(cli_compose, usage_mistakes_exit_with_2_and_touch_nothing) {
    const std::string& l = left_path;
    const std::string& r = right_path;
    const std::string& o = output_path;
    // 2147483648 is one more than the largest signed 32-bit number, so it is refused as an
    // argument with status 2. The largest itself, 2147483647, is accepted as a number and fails
    // later with status 1, as the test of errors shows.
    const std::vector<std::vector<std::string>> calls = {
        {},
        {"frobnicate"},
        {"--bogus"},
        {"compose"},
        {"compose", l, r},
        {"compose", l, r, o, "extra"},
        {"compose", l, r, o, "--green-x", "1"},
        {"compose", l, r, o, "--red-x"},
        {"compose", l, r, o, "--red-x", "abc"},
        {"compose", l, r, o, "--red-x", "2147483648"},
        {"compose", l, r, o, "--red-x", "1.5"},
        {"compose", l, r, o, "--red-x="},
        {"compose", l, r, o, "--help=yes"},
    };
    for (const auto& arguments : calls) {
        std::string shown;
        for (const std::string& argument : arguments) {
            shown += " " + argument;
        }
        SCOPED_TRACE(shown);
        const cli_run run = run_cli(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(contains(run.err, "plexa-cli: ")) << run.err;
        EXPECT_TRUE(contains(run.err, "--help")) << "points to the help: " << run.err;
        // The fixture names this path but does not create it, so its absence shows that no call
        // got as far as writing.
        EXPECT_FALSE(std::filesystem::exists(output_path));
    }
}

TEST_F(cli_compose, help_explains_usage_on_standard_output) {
    struct help_call {
        std::vector<std::string> arguments;
        const char* mentions;
    };
    // General help shows the form of the compose command, and help after the command shows its
    // options. The last call has one picture and no output, which would be a usage error, but the
    // request for help comes first.
    const std::vector<help_call> calls = {
        {{"--help"}, "compose LEFT RIGHT OUTPUT"},
        {{"-h"}, "compose LEFT RIGHT OUTPUT"},
        {{"compose", "--help"}, "--cyan-y N"},
        {{"compose", left_path, "-h"}, "--cyan-y N"},
    };
    for (const help_call& c : calls) {
        SCOPED_TRACE(c.arguments.back());
        const cli_run run = run_cli(c.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(contains(run.out, "Usage: plexa-cli")) << run.out;
        EXPECT_TRUE(contains(run.out, c.mentions)) << run.out;
        // Help that was asked for goes to standard output alone, unlike the pointer to --help that
        // a usage error puts on the error stream.
        EXPECT_EQ(run.err, "");
    }
    EXPECT_FALSE(std::filesystem::exists(output_path));
}

} // namespace
} // namespace plexa
