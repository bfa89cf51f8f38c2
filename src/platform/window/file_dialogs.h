#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plexa {

// File dialogs. A filter is a list of "description|patterns" pairs joined by "|", the patterns
// separated by ";": "Plexa format (*.plexa)|*.plexa". Paths are full, with the native separator.

struct open_pictures_request {
    bool multi_select = false;
    std::string initial_dir; // where to start when file_name names no folder
    std::string file_name;   // a folder, a file, or a folder and a mask such as "*.jpg"
    std::string filter;
};

struct save_picture_request {
    std::string file_name;
    std::string default_extension; // without the dot
    std::string filter;
};

struct open_file_request {
    std::string file_name;
    std::string filter;
};

// Qt's dialogs by default; tests put scripted answers in their place. Each returns nothing when
// the user cancels.
class file_dialog_service {
public:
    virtual ~file_dialog_service() = default;
    virtual std::optional<std::vector<std::string>>
    open_pictures(const open_pictures_request& request) = 0;
    virtual std::optional<std::string> save_picture(const save_picture_request& request) = 0;
    virtual std::optional<std::string> open_file(const open_file_request& request) = 0;
};

file_dialog_service& file_dialogs();
// Puts `replacement` in place of Qt's dialogs until it is called again; nullptr restores Qt's.
// The caller keeps ownership.
void replace_file_dialogs(file_dialog_service* replacement);

// Every kind the picture reader knows, or every kind written, after a first entry covering them
// all.
enum class picture_kinds_listed { read, written };
std::string picture_filter(picture_kinds_listed listed = picture_kinds_listed::read);

// The pieces of a window's dialogs as plain objects: set the fields, execute(), read the result.

// Opens one or (with multi_select) several pictures.
class picture_open_dialog {
public:
    bool multi_select = false;
    std::string initial_dir;
    std::string file_name; // the starting place before execute(), the first file chosen after
    std::string filter = picture_filter();
    std::vector<std::string> files; // every file chosen

    // False when the user cancels; file_name and files then stay as they were.
    bool execute();
};

// Chooses the name to save a picture under.
class picture_save_dialog {
public:
    std::string file_name; // the starting place before execute(), the name chosen after
    std::string default_extension = "bmp";
    std::string filter = picture_filter(picture_kinds_listed::written);
    // A name that is taken asks whether to replace that file; no opens the dialog again.
    bool confirm_replace = true;

    // False when the user cancels. A chosen name without an extension gets default_extension;
    // the replace question is asked of that name, the one that will be written.
    bool execute();
};

// The question before a file is replaced, as platforms' save dialogs word it.
namespace file_dialog_messages {
inline constexpr const char* replace_caption = "Confirm Save As";
inline constexpr const char* replace_question = "%s already exists.\nDo you want to replace it?";
} // namespace file_dialog_messages

// Opens one file of any kind; the file need not exist.
class file_open_dialog {
public:
    explicit file_open_dialog(std::string dialog_filter) : filter(std::move(dialog_filter)) {}

    std::string file_name;
    std::string filter;

    bool execute();
};

// `name` with "." + extension appended when its file name part has no dot.
std::string with_default_extension(const std::string& name, const std::string& extension);

} // namespace plexa
