/*
 * Checks where writable_program_file puts a file: in the program's folder if that can be written,
 * else below the user's configuration folder, else in the program's folder after all. Each block
 * sets up one state of the configuration folder through config_home, whose destructor restores the
 * environment before the next block begins.
 */
#include "platform/core/native_path.h"
#include "platform/window/program_file_location.h"
#include "test_support.h"

#include <QByteArray>
#include <QtGlobal>
#include <filesystem>
#include <gtest/gtest.h>

namespace plexa {
namespace {

using testing::temporary_folder;

// Points the per-user configuration folder somewhere else for as long as it lives.
class config_home {
public:
    // The old state is read before qputenv overwrites it. The flag is needed because qgetenv gives
    // an empty array both for an unset variable and for an empty one.
    explicit config_home(const std::string& folder)
        : had_value_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
          old_value_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder));
    }
    ~config_home() {
        if (had_value_) {
            qputenv("XDG_CONFIG_HOME", old_value_);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }
    // A copy would restore the variable a second time, possibly while another object still relies
    // on its own value.
    config_home(const config_home&) = delete;
    config_home& operator=(const config_home&) = delete;

private:
    bool had_value_;
    QByteArray old_value_;
};

// Nothing can be created under a plain file, whoever runs the test.
TEST(program_file_location, the_program_folder_first_then_the_users_configuration_folder) {
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "the configuration folder is moved through XDG_CONFIG_HOME";
#endif
    temporary_folder temporary;
    const std::string program = temporary.file("program") + path_separator;
    std::filesystem::create_directory(to_native_path(temporary.file("program")));
    testing::write_whole_file(temporary.file("plain"), "");
    const std::string unwritable = temporary.file("plain") + path_separator;

    {
        config_home home(temporary.file("config"));
        EXPECT_EQ(writable_program_file(program, "last-set.plexa"), program + "last-set.plexa");
        EXPECT_FALSE(std::filesystem::exists(to_native_path(temporary.file("config"))))
            << "nothing is made where it is not needed";

        const std::string elsewhere = writable_program_file(unwritable, "last-set.plexa");
        // A search from position 0 backwards can match only at the start, so this is a prefix test
        // that leaves room for subfolders.
        EXPECT_EQ(elsewhere.rfind(temporary.file("config") + path_separator, 0), 0u) << elsewhere;
        EXPECT_TRUE(elsewhere.ends_with(std::string(1, path_separator) + "last-set.plexa"));
        const auto folder = to_native_path(elsewhere).parent_path();
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << "created when missing";
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << "the probe leaves nothing behind";
    }
    {
        // Now the configuration folder is a plain file as well, so neither place can take the
        // file.
        config_home home(temporary.file("plain"));
        EXPECT_EQ(writable_program_file(unwritable, "last-set.plexa"),
                  unwritable + "last-set.plexa")
            << "when neither can be written, the write fails where the program lies";
    }
    EXPECT_TRUE(std::filesystem::is_empty(to_native_path(temporary.file("program"))));
}

} // namespace
} // namespace plexa
