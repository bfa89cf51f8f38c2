#include "platform/core/error.h"

#include <cstring>
#include <exception>
#include <new>

namespace plexa {

std::string file_failure_detail(const std::string& path) {
    try {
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

std::string format_message(const char* message_template, const std::string& value) {
    std::string text = message_template;
    for (const char* placeholder : {"%s", "%d"}) {
        const auto at = text.find(placeholder);
        if (at != std::string::npos) {
            return text.replace(at, std::strlen(placeholder), value);
        }
    }
    return text;
}

} // namespace plexa
