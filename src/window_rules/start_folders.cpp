#include "window_rules/start_folders.h"

#include "platform/core/paths.h"

namespace plexa {

std::string folder_part(const std::string& path) {
#ifdef _WIN32
    const auto cut = path.find_last_of("\\:");
#else
    const auto cut = path.find_last_of(path_separator);
#endif
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string initial_load_folder(const std::string& program_folder,
                                const std::vector<std::string>& arguments) {
    return with_final_separator(arguments.empty() ? program_folder
                                                  : folder_part(arguments.front()));
}

} // namespace plexa
