/*
 * Pins down how ini_file reads, edits and stores text made of sections and keys. Most tests parse
 * a text with from_text(), read or write through the object, and compare text() byte for byte; the
 * later ones work on real files in a temporary folder, where a write reaches the disk before it
 * returns. Written texts are parsed again to show that values survive the round trip. A write that
 * is refused or fails throws error and has to leave both the object and the file as they were.
 */
#include "platform/core/error.h"
#include "platform/core/ini_file.h"
#include "platform/core/native_path.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace plexa {
namespace {

#ifdef _WIN32
// The line end expected where a text has none to copy, such as an empty one. Texts that already
// have line ends go on with their own kind.
const std::string nl = "\r\n";
#else
const std::string nl = "\n";
#endif

// Differs from the values in the tables, so getting it back means that nothing was found.
const std::string fallback = "<default>";

// An expected value equal to fallback marks a key that must not be found.
struct read_case {
    const char* what;
    std::string text;
    std::string section;
    std::string key;
    std::string expected;
};

// Blanks are trimmed before one pair of quotes is taken off, so blanks inside the quotes survive.
// Names match regardless of case, and the first match counts. Sections of the same name are
// searched as one: a key that the first [main] lacks is found in a later [MAIN]. A line with an
// unclosed bracket neither opens a section nor ends the current one.
TEST(ini_file, reads_strings_by_section_and_key) {
    const std::vector<read_case> cases = {
        {"plain", "[main]\nkey=v\n", "main", "key", "v"},
        {"missing section", "[main]\nkey=v\n", "other", "key", fallback},
        {"missing key", "[main]\nkey=v\n", "main", "other", fallback},
        {"empty file", "", "main", "key", fallback},
        {"names regardless of case", "[Main]\nLoad_Path=x\n", "MAIN", "load_path", "x"},
        {"blanks around names and values", "[ main ]\n\t key \t=  a b \t\n", "main", "key", "a b"},
        {"blanks around the names asked for", "[main]\nkey=v\n", " main\t", " key ", "v"},
        {"an empty value is a value", "[main]\nkey=\n", "main", "key", ""},
        {"split at the first equals sign", "[main]\nkey=a=b\n", "main", "key", "a=b"},
        {"semicolon inside a value", "[main]\nkey=a;b\n", "main", "key", "a;b"},
        {"one pair of surrounding quotes is taken off", "[main]\nkey= \" a \" \n", "main", "key",
         " a "},
        {"only one pair", "[main]\nkey=\"\"a\"\"\n", "main", "key", "\"a\""},
        {"empty quotes", "[main]\nkey=\"\"\n", "main", "key", ""},
        {"a lone quote belongs to the value", "[main]\nkey=\"\n", "main", "key", "\""},
        {"quotes at one end belong to the value", "[main]\nkey=\"a b\n", "main", "key", "\"a b"},
        {"quotes inside belong to the value", "[main]\nkey=a \"b\" c\n", "main", "key",
         "a \"b\" c"},
        {"a CR that ends the file ends the line", "[main]\r\nkey=v\r", "main", "key", "v"},
        {"a CR inside a line belongs to it", "[main]\nkey=a\rb\n", "main", "key", "a\rb"},
        {"CRLF line ends", "[main]\r\nkey=v\r\nnext=w\r\n", "main", "key", "v"},
        {"no line end on the last line", "[main]\nkey=v", "main", "key", "v"},
        {"byte order mark", "\xEF\xBB\xBF[main]\nkey=v\n", "main", "key", "v"},
        {"commented out", "[main]\n;key=v\n  ; key=w\n", "main", "key", fallback},
        {"keys before any section", "key=v\n[main]\n", "main", "key", fallback},
        {"text after the bracket", "[main] ; note\nkey=v\n", "main", "key", "v"},
        {"unclosed bracket is no section", "[other]\n[main\nkey=v\n", "main", "key", fallback},
        {"unclosed bracket line is skipped", "[other]\n[main\nkey=v\n", "other", "key", "v"},
        {"lines of no form are skipped", "[main]\ngarbage\n=x\nkey=v\n", "main", "key", "v"},
        {"first of two keys", "[main]\nkey=1\nKEY=2\n", "main", "key", "1"},
        {"second section of the same name", "[main]\na=1\n[x]\n[MAIN]\nkey=v\n", "main", "key",
         "v"},
        {"key of another section", "[main]\n[other]\nkey=v\n", "main", "key", fallback},
    };
    for (const auto& each : cases) {
        const auto file = ini_file::from_text(each.text);
        EXPECT_EQ(file.read_string(each.section, each.key, fallback), each.expected) << each.what;
        const std::optional<std::string> found = file.find_string(each.section, each.key);
        // find_string has no default, so the marker is turned into an empty optional here. An
        // expected "" remains a found value, which keeps "key=" apart from a missing key.
        EXPECT_EQ(found, each.expected == fallback ? std::nullopt : std::optional(each.expected))
            << each.what;
        EXPECT_EQ(file.text(), each.text) << each.what << ": reading changes nothing";
    }
}

// find_string returns an empty string for "empty=" and nothing for an absent key. find_integer
// gives nothing both for an absent key and for text that is no number, so a caller who must tell
// these two apart has to ask find_string.
TEST(ini_file, lookups_tell_a_missing_value_from_any_value) {
    const auto file = ini_file::from_text("[main]\nempty=\nzero=0\none=1\nword=x\n");
    EXPECT_EQ(file.find_string("main", "empty"), std::optional<std::string>(""));
    EXPECT_EQ(file.find_string("main", "none"), std::nullopt);
    EXPECT_EQ(file.find_integer("main", "zero"), std::optional<std::int32_t>(0));
    EXPECT_EQ(file.find_integer("main", "one"), std::optional<std::int32_t>(1));
    EXPECT_EQ(file.find_integer("main", "word"), std::nullopt) << "not an integer";
    EXPECT_EQ(file.find_integer("main", "none"), std::nullopt);
    EXPECT_EQ(file.find_integer("other", "zero"), std::nullopt);
}

// Names are trimmed but keep their case, and repeats are listed again: "Main" and "MAIN" both
// appear although lookups treat them as one section. The commented [note] and the unclosed [broken
// are left out, while text after the closing bracket does no harm.
TEST(ini_file, section_names_in_file_order_as_spelled) {
    const auto file =
        ini_file::from_text("key=before\n[ Main ]\n;[note]\n[image1] x\n[broken\n[MAIN]\n");
    EXPECT_EQ(file.section_names(), (std::vector<std::string>{"Main", "image1", "MAIN"}));
    EXPECT_TRUE(ini_file::from_text("key=v\n").section_names().empty());
}

// The whole value has to be a number: "1x" is not read as 1. A value out of range gives the
// default and does not wrap or stop at the limit, so 2147483647 is read and 2147483648 is not.
TEST(ini_file, integers_are_a_sign_and_decimal_digits_within_32_bits) {
    const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases = {
        {"12", 12},
        {"  12  ", 12},
        {"+5", 5},
        {"-7", -7},
        {"-0", 0},
        {"007", 7},
        {"2147483647", std::numeric_limits<std::int32_t>::max()},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"1x", std::nullopt},
        {"x1", std::nullopt},
        {"1 2", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"$10", std::nullopt},
        {"1e3", std::nullopt},
    };
    // None of the values in the table is -99, so that result can only be the default.
    for (const auto& [value, expected] : cases) {
        const auto file = ini_file::from_text("[main]\nkey=" + value + "\n");
        EXPECT_EQ(file.read_integer("main", "key", -99), expected.value_or(-99))
            << '"' << value << '"';
    }
    EXPECT_EQ(ini_file::from_text("").read_integer("main", "key", 445), 445);
}

// A boolean follows the integer rules, so "00" is false and "-1" is true. Words such as "true" are
// no integers and give the default.
TEST(ini_file, booleans_are_integers_true_when_not_zero) {
    const std::vector<std::pair<std::string, std::optional<bool>>> cases = {
        {"1", true},
        {"0", false},
        {"5", true},
        {"-1", true},
        {"+0", false},
        {"00", false},
        {"true", std::nullopt},
        {"yes", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        const auto file = ini_file::from_text("[main]\nmaximised=" + value + "\n");
        // Both defaults are tried because with one alone a text wrongly read as that value would
        // look just like the default.
        for (const bool default_value : {false, true}) {
            EXPECT_EQ(file.read_bool("main", "maximised", default_value),
                      expected.value_or(default_value))
                << '"' << value << "\" with default " << default_value;
        }
    }
    EXPECT_TRUE(ini_file::from_text("").read_bool("main", "maximised", true));
}

// The arguments of one write_string call, used both for writes that succeed and for writes that
// are refused.
struct write_step {
    std::string section;
    std::string key;
    std::string value;
};

// The writes go to the same object one after another, so a later one meets the text left by those
// before it.
struct write_case {
    const char* what;
    std::string text;
    std::vector<write_step> writes;
    std::string expected;
};

// A key that exists is rewritten where it stands, even in a later section of the same name; a new
// key goes after the last key of the first such section. With a=1 in the first [main] and b=2 in
// the second, writing c and b puts c=3 below a=1 and turns b=2 into b=4. A rewritten line loses
// its blanks, so "  Load_Path = old " becomes "Load_Path=new".
TEST(ini_file, writes_place_keys_and_keep_everything_else) {
    // Quotes are added when reading would otherwise change the value, that is for blanks at its
    // ends or a surrounding pair of quotes. The value "x" with its quotes is stored as ""x"" and
    // loses only the outer pair on reading, while "x with a single quote is stored as it is. An
    // added line takes the first line end of the text: in the case with mixed ends, b=2 gets CRLF
    // although the line above it ends in LF.
    const std::vector<write_case> cases = {
        {"settings into an empty file keep their order",
         "",
         {{"main", "load_path", "/photos/"},
          {"main", "monitor", "0"},
          {"main", "height", "445"},
          {"main", "width", "736"},
          {"main", "left", "592"},
          {"main", "top", "317"},
          {"main", "maximised", "0"}},
         "[main]" + nl + "load_path=/photos/" + nl + "monitor=0" + nl + "height=445" + nl +
             "width=736" + nl + "left=592" + nl + "top=317" + nl + "maximised=0" + nl},
        {"a known key keeps its place",
         "[main]\na=1\nb=2\n",
         {{"main", "a", "3"}},
         "[main]\na=3\nb=2\n"},
        {"a known key matched regardless of case keeps its spelling",
         "[Main]\n  Load_Path = old \nx=1\n",
         {{"main", "LOAD_PATH", "new"}},
         "[Main]\nLoad_Path=new\nx=1\n"},
        {"a new key follows the last key, not the blank lines and comments after it",
         "[main]\na=1\n\n; the other section\n[other]\nz=0\n",
         {{"main", "b", "2"}},
         "[main]\na=1\nb=2\n\n; the other section\n[other]\nz=0\n"},
        {"a new key in a section without keys follows its header",
         "[main]\n\n[other]\n",
         {{"main", "b", "2"}},
         "[main]\nb=2\n\n[other]\n"},
        {"a new section goes at the end",
         "; settings\n[main]\na=1\n[other]\n",
         {{"image1", "main", "x-plexa.bmp"}, {"main", "count", "1"}},
         "; settings\n[main]\na=1\ncount=1\n[other]\n[image1]\nmain=x-plexa.bmp\n"},
        {"a last line without line end gets one",
         "[main]\na=1",
         {{"main", "b", "2"}},
         "[main]\na=1\nb=2\n"},
        {"a last comment without line end gets one",
         "; only a comment",
         {{"main", "b", "2"}},
         "; only a comment" + nl + "[main]" + nl + "b=2" + nl},
        {"CRLF files stay CRLF",
         "[main]\r\na=1\r\n",
         {{"main", "b", "2"}, {"set", "k", "v"}},
         "[main]\r\na=1\r\nb=2\r\n[set]\r\nk=v\r\n"},
        {"untouched lines keep their bytes",
         "\xEF\xBB\xBF[main]\r\n  a = 1 \nodd line\n[x]\nk\t=\tv",
         {{"main", "b", "2"}},
         "\xEF\xBB\xBF[main]\r\n  a = 1 \nb=2\r\nodd line\n[x]\nk\t=\tv"},
        {"names are trimmed, values with blanks at their ends quoted",
         "[main]\na=1\n",
         {{" main ", "\ta ", "  v w  "}, {"main", " c", " "}, {"main", "d", "x\t"}},
         "[main]\na=\"  v w  \"\nc=\" \"\nd=\"x\t\"\n"},
        {"values that quotes would change are quoted, all others written as they are",
         "[main]\n",
         {{"main", "a", "\"x\""},
          {"main", "b", "\"\""},
          {"main", "c", "\"x"},
          {"main", "d", "a \"b\" c"},
          {"main", "e", ""},
          {"main", "f", "\""}},
         "[main]\na=\"\"x\"\"\nb=\"\"\"\"\nc=\"x\nd=a \"b\" c\ne=\nf=\"\n"},
        {"a known key rewritten in quotes",
         "[main]\nname=old.bmp\n",
         {{"main", "name", " new.bmp"}},
         "[main]\nname=\" new.bmp\"\n"},
        {"keys before any section are not the section's",
         "a=1\n[main]\n",
         {{"main", "a", "2"}},
         "a=1\n[main]\na=2\n"},
        {"the first section of a repeated name takes a new key",
         "[main]\na=1\n[x]\n[main]\nb=2\n",
         {{"main", "c", "3"}, {"main", "b", "4"}},
         "[main]\na=1\nc=3\n[x]\n[main]\nb=4\n"},
        {"a shorter run over an older set leaves the older sections",
         "[main]\npath=/old/\ncount=3\n[image1]\nleft=a\n[image2]\nleft=b\n[image3]\nleft=c\n",
         {{"main", "path", "/new/"},
          {"image1", "left", "p"},
          {"image2", "left", "q"},
          {"main", "count", "2"}},
         "[main]\npath=/new/\ncount=2\n[image1]\nleft=p\n[image2]\nleft=q\n[image3]\nleft=c\n"},
    };
    for (const auto& each : cases) {
        auto file = ini_file::from_text(each.text);
        for (const auto& step : each.writes) {
            file.write_string(step.section, step.key, step.value);
        }
        EXPECT_EQ(file.text(), each.expected) << each.what;
        // Parsing the text again catches an object whose answers differ from what its own text
        // says. Sections, keys and quoted values all have to survive.
        const auto reread = ini_file::from_text(file.text());
        for (const auto& step : each.writes) {
            EXPECT_EQ(reread.read_string(step.section, step.key, fallback),
                      file.read_string(step.section, step.key, fallback))
                << each.what << ": " << step.key << " reads back";
        }
    }
}

// A CR that closes the text counts as a line end, but once more text follows it directly it would
// become part of the value. From "last=ab\r", a plain append of "new=1" would make last read as
// "ab\rnew=1" and lose the new key.
TEST(ini_file, writing_one_key_never_changes_another_keys_value) {
    // Texts whose last line ends oddly, each written with a key that lands after that line.
    const std::vector<std::string> texts = {
        "[main]\r\nlast=ab\r",   "[main]\nlast=ab\r",   "[main]\nlast=ab",
        "[main]\nlast=\"ab\"\r", "[main]\nlast=ab\r\r", "[main]\nlast=\r",
        "[main]\nlast=ab\n\r",   "[main]\nlast=a\rb\r", "[main]\r",
    };
    for (const auto& text : texts) {
        // The first key lands in the section that holds the odd line, the second in a new section
        // at the end, so both ways of adding a line after it are covered.
        for (const auto& [section, key] :
             std::vector<std::pair<std::string, std::string>>{{"main", "new"}, {"other", "k"}}) {
            SCOPED_TRACE(::testing::PrintToString(text) + " " + section + "." + key);
            auto file = ini_file::from_text(text);
            // Taken before the write as the measure for both checks below. The text "[main]\r" has
            // no such key, so there it is the fallback that must stay.
            const std::string before = file.read_string("main", "last", fallback);
            file.write_string(section, key, "1");
            const auto reread = ini_file::from_text(file.text());
            EXPECT_EQ(file.read_string("main", "last", fallback), before);
            EXPECT_EQ(reread.read_string("main", "last", fallback), before);
            EXPECT_EQ(reread.read_string(section, key, fallback), "1");
            // The last character is left out of the comparison and all before it must stay as it
            // was. None of the texts is empty, so size() - 1 does not wrap around.
            EXPECT_TRUE(file.text().starts_with(text.substr(0, text.size() - 1)))
                << "only line ends are added";
        }
    }
    // The closing CR gains the LF it lacks, so the old value stays "ab" and the new line follows
    // the CRLF style of the first one.
    auto file = ini_file::from_text("[main]\r\nlast=ab\r");
    file.write_string("main", "new", "1");
    EXPECT_EQ(file.text(), "[main]\r\nlast=ab\r\nnew=1\r\n");
}

// Booleans are stored as 1 and 0, the form that read_bool understands. The smallest integer is
// included because it has no positive counterpart in 32 bits, so code that handled the digits
// apart from the sign could overflow on it.
TEST(ini_file, integers_and_booleans_are_written_in_decimal) {
    auto file = ini_file::from_text("");
    file.write_integer("main", "low", std::numeric_limits<std::int32_t>::min());
    file.write_integer("main", "monitor", -1);
    file.write_bool("main", "yes", true);
    file.write_bool("main", "no", false);
    EXPECT_EQ(file.text(), "[main]" + nl + "low=-2147483648" + nl + "monitor=-1" + nl + "yes=1" +
                               nl + "no=0" + nl);
    EXPECT_EQ(file.read_integer("main", "low", 0), std::numeric_limits<std::int32_t>::min());
}

// Each of these would come back as something else. "two\nlines" would leave key=two and a stray
// line, the key "a=b" would be read as key a with the value "b=v", and ";key" would turn the line
// into a comment. Names that are empty, or blank after trimming, are refused as well.
TEST(ini_file, writes_that_would_not_read_back_are_refused) {
    const std::vector<write_step> cases = {
        {"main", "key", "two\nlines"},
        {"main", "key", "carriage\rreturn"},
        {"main", "", "v"},
        {"main", " \t", "v"},
        {"main", "a=b", "v"},
        {"main", ";key", "v"},
        {"main", "[key", "v"},
        {"main", "ke\ny", "v"},
        {"", "key", "v"},
        {"ma]in", "key", "v"},
        {"ma\nin", "key", "v"},
    };
    const std::string text = "[main]\nkey=old\n";
    for (const auto& step : cases) {
        auto file = ini_file::from_text(text);
        EXPECT_THROW(file.write_string(step.section, step.key, step.value), error)
            << '"' << step.section << "\" \"" << step.key << "\" \"" << step.value << '"';
        // The check comes before any change, so key=old is still there after the throw.
        EXPECT_EQ(file.text(), text);
    }
}

// Opening and reading a path that does not exist is no error and creates nothing; the first write
// makes the file. From then on the file and text() must agree after each write.
TEST(ini_file, every_write_reaches_the_file_at_once) {
    testing::temporary_folder folder;
    const auto path = folder.file("plexa.ini");
    ini_file file(path);
    EXPECT_EQ(file.read_integer("main", "width", 736), 736) << "a missing file reads defaults";
    EXPECT_FALSE(std::filesystem::exists(to_native_path(path))) << "reading creates nothing";

    file.write_string("main", "load_path", "/photos/");
    EXPECT_EQ(testing::read_whole_file(path), "[main]" + nl + "load_path=/photos/" + nl);
    file.write_integer("main", "width", 900);
    // A second object on the same path can get 900 only from the disk, which shows that the first
    // one does not hold the value back until it is destroyed.
    EXPECT_EQ(ini_file(path).read_integer("main", "width", 0), 900);
    EXPECT_EQ(testing::read_whole_file(path), file.text());
    // Counts the entries of the folder; the one expected is plexa.ini itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
        << "no temporary file is left behind";
}

// The comment and the section [mine] mean nothing to the writer and still have to stay. count is
// changed in its place, and the new section goes to the end with the CRLF line ends found in the
// file.
TEST(ini_file, writes_keep_what_an_existing_file_held) {
    testing::temporary_folder folder;
    const auto path = folder.file("last-set.plexa");
    testing::write_whole_file(path, "; made by hand\r\n[main]\r\ncount=9\r\n[mine]\r\nx=1\r\n");
    ini_file file(path);
    EXPECT_EQ(file.read_integer("main", "count", 0), 9);
    file.write_integer("main", "count", 2);
    file.write_string("image1", "main", "a-plexa.bmp");
    EXPECT_EQ(
        testing::read_whole_file(path),
        "; made by hand\r\n[main]\r\ncount=2\r\n[mine]\r\nx=1\r\n[image1]\r\nmain=a-plexa.bmp\r\n");
}

// The constructor does not throw for a path it cannot read, so a caller learns of a bad path only
// when a write fails.
TEST(ini_file, a_folder_or_unreadable_path_reads_as_an_empty_file) {
    testing::temporary_folder folder;
    EXPECT_EQ(ini_file(to_utf8(folder.path())).read_string("main", "key", fallback), fallback);
    EXPECT_EQ(ini_file(folder.file("missing/plexa.ini")).text(), "");
}

TEST(ini_file, a_write_that_cannot_be_made_names_the_full_path_and_changes_nothing) {
    testing::temporary_folder folder;
    // A folder in the place of the file makes the write fail. The file inside it would show by its
    // content if the attempt had touched the folder.
    std::filesystem::create_directory(folder.path() / "plexa.ini");
    testing::write_whole_file(folder.file("plexa.ini/inside"), "kept");
    // The message has to give the absolute path even when the object was made from a relative one,
    // since the relative name alone would not tell where the program looked.
    const std::string relative = "no-such-folder-for-plexa-tests/plexa.ini";
    const std::vector<std::pair<std::string, std::string>> targets = {
        {folder.file("plexa.ini"), folder.file("plexa.ini")},
        {folder.file("missing/plexa.ini"), folder.file("missing/plexa.ini")},
        {relative, to_utf8(std::filesystem::absolute(to_native_path(relative)))},
    };
    for (const auto& [target, full_path] : targets) {
        ini_file file(target);
        // Written as try and catch because the message is checked, which EXPECT_THROW does not do.
        // If nothing is thrown, ADD_FAILURE reports it and the loop goes on.
        try {
            file.write_string("main", "load_path", "/photos/");
            ADD_FAILURE() << target << " was written";
        } catch (const error& failure) {
            EXPECT_EQ(std::string(failure.what()), "Unable to write to " + full_path);
        }
        // The value that failed to reach the disk must not stay in memory either, or the object
        // would report a setting that the file does not hold.
        EXPECT_EQ(file.read_string("main", "load_path", fallback), fallback)
            << "the object still agrees with the file";
        EXPECT_EQ(file.text(), "");
    }
    EXPECT_EQ(testing::read_whole_file(folder.file("plexa.ini/inside")), "kept");
    // The iterator does not go into subfolders, so the one entry is the folder plexa.ini. This
    // also shows that the folder "missing" was not created for the failed write.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
        << "no temporary file is left behind";
}

TEST(ini_file, a_read_only_folder_leaves_the_old_file_untouched) {
    testing::temporary_folder folder;
    const auto path = folder.file("plexa.ini");
    testing::write_whole_file(path, "[main]\nwidth=800\n");
    // Loaded while the folder can still be written to, so the later failure comes from the write
    // alone.
    ini_file file(path);
    std::filesystem::permissions(folder.path(),
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    // Some users, such as root on Linux, can write whatever the permission bits say. For them the
    // write would succeed and the test could show nothing, so a trial file decides whether to
    // skip.
    if (std::FILE* probe = std::fopen(folder.file("probe").c_str(), "wb")) {
        std::fclose(probe);
        GTEST_SKIP() << "this user writes into read-only folders";
    }
    // Only the folder lost its write permission, not the file. The write must still fail as a
    // whole, leaving the old content on the disk and 800 in the object.
    EXPECT_THROW(file.write_integer("main", "width", 900), error);
    EXPECT_EQ(testing::read_whole_file(path), "[main]\nwidth=800\n");
    EXPECT_EQ(file.read_integer("main", "width", 0), 800);
}

} // namespace
} // namespace plexa
