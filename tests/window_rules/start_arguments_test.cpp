#include "window_rules/start_arguments.h"
#include "window_rules/start_folders.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace plexa {
namespace {

using testing::native;

TEST(start_arguments, a_bare_first_argument_keeps_its_meaning_beside_open) {
    const std::string picture = native("/home/ann/pairs/hall_l.jpg");
    struct parse_case {
        const char* what;
        std::vector<std::string> arguments;
        std::optional<std::string> first_argument;
        std::vector<std::string> files_to_open;
        bool help;
        bool version;
    };
    const std::vector<parse_case> cases = {
        {"nothing", {}, std::nullopt, {}, false, false},
        {"a path", {picture, "ignored"}, picture, {}, false, false},
        {"files to open",
         {"--open", picture, "b.jpg"},
         std::nullopt,
         {picture, "b.jpg"},
         false,
         false},
        {"a path, then files", {picture, "--open", "b.jpg"}, picture, {"b.jpg"}, false, false},
        {"--open without files, as a desktop entry starts it",
         {"--open"},
         std::nullopt,
         {},
         false,
         false},
        {"after --open every argument is a file",
         {"--open", "--help", "--version", "--open"},
         std::nullopt,
         {"--help", "--version", "--open"},
         false,
         false},
        {"help", {"--help"}, std::nullopt, {}, true, false},
        {"version after a path", {picture, "--version"}, picture, {}, false, true},
        {"an unknown option is a bare first argument",
         {"--open-all"},
         "--open-all",
         {},
         false,
         false},
    };
    for (const parse_case& c : cases) {
        SCOPED_TRACE(c.what);
        const start_arguments parsed = parse_start_arguments(c.arguments);
        EXPECT_EQ(parsed.first_argument, c.first_argument);
        EXPECT_EQ(parsed.files_to_open, c.files_to_open);
        EXPECT_EQ(parsed.help, c.help);
        EXPECT_EQ(parsed.version, c.version);
    }
}

TEST(start_arguments, files_to_open_leave_the_load_folder_to_the_program) {
    const std::string program = native("/opt/plexa/");
    EXPECT_EQ(initial_load_folder(program, {"--open", native("/home/ann/pairs/hall_l.jpg")}),
              program);
    EXPECT_EQ(initial_load_folder(program, {native("/home/ann/x.jpg"), "--open", "/tmp/y.jpg"}),
              native("/home/ann/"));
}

TEST(start_arguments, help_names_every_option) {
    for (const char* option : {"--open FILE", "--help", "--version", "PATH"}) {
        EXPECT_NE(std::string(start_help_text).find(option), std::string::npos) << option;
    }
}

} // namespace
} // namespace plexa
