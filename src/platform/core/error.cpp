/*
 * Builds the messages of failures and takes them apart again for display. A file_error carries its
 * path and the system's reason beside the text, and the helpers find them by the exception's type.
 * A flag records whether the text already gives the reason, so that it is shown once.
 */
#include "platform/core/error.h"

#include <exception>
#include <new>

namespace plexa {

namespace {

// Each followed by the system's reason.
constexpr const char* cannot_open = "Cannot open file \"%s\". %s";
constexpr const char* cannot_read = "Cannot read file \"%s\". %s";
constexpr const char* cannot_create = "Cannot create file \"%s\". %s";
constexpr const char* cannot_write = "Cannot write file \"%s\". %s";

const char* step_message(file_step step) {
    switch (step) {
    case file_step::open:
        return cannot_open;
    case file_step::read:
        return cannot_read;
    case file_step::create:
        return cannot_create;
    case file_step::write:
        // Leaves the switch for the return below, which also gives any value outside the
        // enumeration a message.
        break;
    }
    return cannot_write;
}

} // namespace

overflow_error::overflow_error() : error(messages::integer_overflow) {}

// The base class is built before the members, so the message still reads path before it is moved
// into path_.
file_error::file_error(file_step step, std::string path, std::error_code reason)
    : error(format_message(step_message(step), {path, reason.message()})), path_(std::move(path)),
      reason_(reason), message_has_reason_(true) {}

std::error_code reason_of(const std::exception& failure) {
    const auto* file_failure = dynamic_cast<const file_error*>(&failure);
    return file_failure != nullptr ? file_failure->reason() : std::error_code();
}

// The message leaves the reason out, so message_with_reason() can add it: "Unable to write to
// a.ini" becomes "Unable to write to a.ini: " and the system's text.
file_error unable_to_write_error(const std::string& path, std::error_code reason) {
    return file_error(path, format_message(messages::unable_to_write, path), reason);
}

std::string message_with_reason(const std::exception& failure) {
    const auto* file_failure = dynamic_cast<const file_error*>(&failure);
    if (file_failure == nullptr || !file_failure->reason() || file_failure->message_has_reason()) {
        return failure.what();
    }
    return std::string(failure.what()) + ": " + file_failure->reason().message();
}

std::error_code system_reason(int number) {
    // errno numbers belong to the generic category; in it they compare equal to the matching
    // std::errc values, which callers test for.
    return {number, std::generic_category()};
}

std::string file_failure_detail(const std::string& path) {
    try {
        // Rethrows the exception being handled to sort it by type; with none in flight this ends
        // the program. The handlers run from special to general, as std::exception would also
        // catch the first two.
        throw;
    } catch (const file_error& failure) {
        return failure.path() + "\n" + failure.what();
    } catch (const std::bad_alloc&) {
        return path + "\n" + messages::out_of_memory;
    } catch (const std::exception& failure) {
        return path + "\n" + failure.what();
    } catch (...) {
        return path + "\n" + messages::unknown_failure;
    }
}

std::string format_message(std::string_view message_template,
                           std::initializer_list<std::string_view> values) {
    std::string text;
    const std::string_view* next = values.begin();
    std::size_t at = 0;
    while (at < message_template.size()) {
        // A lone "%" at the end of the template is plain text, and so is "%%", which is no escape
        // here. Values left over are ignored.
        const bool placeholder = message_template[at] == '%' && at + 1 < message_template.size() &&
                                 (message_template[at + 1] == 's' || message_template[at + 1] == 'd');
        if (placeholder && next != values.end()) {
            text += *next++;
            at += 2;
        } else {
            text += message_template[at++];
        }
    }
    return text;
}

std::string format_message(std::string_view message_template, std::string_view value) {
    return format_message(message_template, {value});
}

} // namespace plexa
