#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace plexa {

// Every failure the program reports is one of these; its message is the text the user sees.
class error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An integer of a size, position, correction or index that would leave its 32 bits. Its message
// is always "Integer overflow"; a caller that knows which numbers were at fault may say more.
class overflow_error : public error {
public:
    overflow_error();
};

// What the program was doing with a file when the system refused it.
enum class file_step { open, read, create, write };

// A failure to open, read or write a named file. The path and the system's reason travel beside
// the message, so that a caller tells a file's failure from others by its type and adds the
// reason where its own text has none, never by searching the text.
class file_error : public error {
public:
    // A failure of the program's own finding (a damaged picture): the message is all there is.
    file_error(std::string path, const std::string& message)
        : error(message), path_(std::move(path)) {}
    // A fixed message (say "Unable to write to %s", filled) with the system's reason beside it.
    file_error(std::string path, const std::string& message, std::error_code reason)
        : error(message), path_(std::move(path)), reason_(reason) {}
    // The system refused `step`: the message says so, with the path and the reason.
    file_error(file_step step, std::string path, std::error_code reason);

    const std::string& path() const { return path_; }
    // Empty when the failure was not the system's.
    const std::error_code& reason() const { return reason_; }
    // Whether the message already gives the reason.
    bool message_has_reason() const { return message_has_reason_; }

private:
    std::string path_;
    std::error_code reason_;
    bool message_has_reason_ = false;
};

// The system's reason of a failure, empty unless it is a file_error that has one.
std::error_code reason_of(const std::exception& failure);

// A failure told in full where there is room for it (the command line, a box's details): its
// message, followed by the system's reason when it has one that the message does not give.
std::string message_with_reason(const std::exception& failure);

// The reason the system gives for errno `number`, as an error code.
std::error_code system_reason(int number);

namespace messages {
inline constexpr const char* integer_overflow = "Integer overflow";
inline constexpr const char* range_check = "Range check error";
inline constexpr const char* scan_line_out_of_range = "Scan line index out of range";
inline constexpr const char* unable_to_write = "Unable to write to %s";
inline constexpr const char* out_of_memory = "Not enough memory";
inline constexpr const char* unknown_failure = "Unknown failure";
} // namespace messages

// What went wrong with a file, for a message's details: the file's full path on the first line,
// then the failure's own message. Call it inside a catch block; `path` names the file unless
// the error itself carries one.
std::string file_failure_detail(const std::string& path);

// "Unable to write to %s" for `path` as shown to the user, with the system's reason beside it.
file_error unable_to_write_error(const std::string& path, std::error_code reason = {});

// Fills the placeholders "%s" and "%d" of a message template in one pass from left to right,
// each with the next value. What a value holds is never taken for a placeholder, so a path with
// "%s" in it is shown as it is; placeholders beyond the values are left as they stand.
std::string format_message(std::string_view message_template,
                           std::initializer_list<std::string_view> values);
std::string format_message(std::string_view message_template, std::string_view value);

} // namespace plexa
