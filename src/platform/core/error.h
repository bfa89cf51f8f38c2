#pragma once

#include <stdexcept>
#include <string>

namespace plexa {

// Every failure the program reports is one of these; its message is the text the user sees.
class error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace messages {
inline constexpr const char* integer_overflow = "Integer overflow";
inline constexpr const char* range_check = "Range check error";
inline constexpr const char* scan_line_out_of_range = "Scan line index out of range";
inline constexpr const char* unable_to_write = "Unable to write to %s";
} // namespace messages

// Fills the single "%s" or "%d" of a message template.
std::string format_message(const char* message_template, const std::string& value);

} // namespace plexa
