/*
 * Checks how error text is put together: the detail shown for a file that failed, and the filling
 * of message templates. Both tests run a table of cases and name the current one with
 * SCOPED_TRACE, so a failure tells which row it came from.
 */
#include "platform/core/error.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace plexa {
namespace {

// file_failure_detail() is given only the path, so it must run inside the handler, where the
// exception is still the current one. If nothing is thrown, the test is marked as failed and the
// empty result is compared as well.
std::string detail_of(const std::function<void()>& failing, const std::string& path) {
    try {
        failing();
    } catch (...) {
        return file_failure_detail(path);
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

TEST(error, a_files_failure_detail_gives_its_full_path_then_the_real_reason) {
    const struct {
        const char* name;
        std::function<void()> failing;
        // The path, a line break, then the reason. Only the file_error row expects
        // /pictures/b.bmp, the path it carries itself; the others get the /pictures/a.bmp passed
        // in below.
        std::string detail;
    } cases[] = {
        {"a file's error names its own file",
         [] { throw file_error("/pictures/b.bmp", "Cannot read file \"/pictures/b.bmp\". Bad"); },
         "/pictures/b.bmp\nCannot read file \"/pictures/b.bmp\". Bad"},
        {"another error", [] { throw error("Integer overflow"); },
         "/pictures/a.bmp\nInteger overflow"},
        {"a failed allocation", [] { throw std::bad_alloc(); },
         "/pictures/a.bmp\nNot enough memory"},
        {"anything else", [] { throw 7; }, "/pictures/a.bmp\nUnknown failure"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(detail_of(each.failing, "/pictures/a.bmp"), each.detail);
    }
}

TEST(error, messages_are_filled_once_from_left_to_right) {
    const struct {
        const char* message_template;
        // Give each row one to three values: the branches below pass one as a plain string and two
        // as a list, and take anything else as three.
        std::vector<std::string> values;
        std::string filled;
    } cases[] = {
        {"Unable to write to %s", {"/a/b.ini"}, "Unable to write to /a/b.ini"},
        {"List index out of bounds (%d)", {"7"}, "List index out of bounds (7)"},
        // Placeholders of either kind take the values in the order they stand.
        {"row %d of %s", {"3", "f.bmp"}, "row 3 of f.bmp"},
        {"%s of %s pairs failed, %s written", {"1", "3", "2"}, "1 of 3 pairs failed, 2 written"},
        // A value is shown as it is, never filled in its turn.
        {"%s pairs listed in %s", {"/sets/%s%d.plexa", "x"}, "/sets/%s%d.plexa pairs listed in x"},
        {"Cannot open %s: %s", {"100%d", "No such file"}, "Cannot open 100%d: No such file"},
        // Too few values leave the last placeholders; a lone or other "%" is text.
        {"%s and %s", {"one"}, "one and %s"},
        {"50% of %s%", {"it"}, "50% of it%"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.message_template);
        std::string filled;
        // The braced lists have a length fixed in the source, so each number of values needs its
        // own call. In "50% of %s%" the first "%" precedes a space and the last ends the text, so
        // only "%s" takes "it", giving "50% of it%".
        if (each.values.size() == 1) {
            filled = format_message(each.message_template, each.values[0]);
        } else if (each.values.size() == 2) {
            filled = format_message(each.message_template, {each.values[0], each.values[1]});
        } else {
            filled = format_message(each.message_template,
                                    {each.values[0], each.values[1], each.values[2]});
        }
        EXPECT_EQ(filled, each.filled);
    }
}

} // namespace
} // namespace plexa
