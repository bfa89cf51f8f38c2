/*
 * Splits the typed path into a starting folder and a file name or mask, filling each empty half
 * from the caller's fallback. The mask is cut off before the folder is tested for being empty, so
 * a folder that is all mask ends up as program_folder.
 */
#include "window_rules/folder_prompt.h"

#include "platform/core/paths.h"

namespace plexa {

namespace {

// A dialog cannot start in a folder named by a mask, so the folder stops where the mask begins.
std::string without_wildcard_components(const std::string& folder) {
    const auto wildcard = folder.find_first_of("*?");
    if (wildcard == std::string::npos) {
        return folder;
    }
    const auto separator = folder.rfind(path_separator, wildcard);
    return separator == std::string::npos ? std::string() : folder.substr(0, separator + 1);
}

} // namespace

folder_prompt process_filename(bool batch_mode, const std::string& path_edit_text,
                               const std::string& default_file_name,
                               const std::string& program_folder) {
    folder_prompt prompt;
    if (!batch_mode) {
        return prompt;
    }
    const path_parts parts = split_at_last_separator(path_edit_text);
    prompt.folder = without_wildcard_components(parts.folder);
    prompt.file_name = parts.name;
    if (prompt.file_name.empty()) {
        prompt.file_name = default_file_name;
    }
    if (prompt.folder.empty()) {
        prompt.folder = program_folder;
    }
    // Comes last so that program_folder gets its separator as well.
    prompt.folder = with_separator_appended(prompt.folder);
    return prompt;
}

} // namespace plexa
