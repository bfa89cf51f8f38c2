#pragma once

#include <stdexcept>
#include <string>

namespace plexa {

// Every failure the program reports is one of these; its message is the text the user sees.
class error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure to open, read or write a named file. The path travels beside the message, so that
// a caller tells a file's failure from others by its type, never by searching the text.
class file_error : public error {
public:
    file_error(std::string path, const std::string& message)
        : error(message), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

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

// Fills the single "%s" or "%d" of a message template.
std::string format_message(const char* message_template, const std::string& value);

} // namespace plexa
