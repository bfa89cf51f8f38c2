#include "platform/window/file_dialogs.h"

#include "platform/core/error.h"
#include "platform/core/native_path.h"
#include "picture/picture_file.h"
#include "platform/window/message_box.h"
#include "platform/window/qt_text.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

namespace plexa {

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const auto& part : parts) {
        text += (text.empty() ? "" : separator) + part;
    }
    return text;
}

// "Plexa format (*.plexa)|*.plexa" becomes Qt's "Plexa format (*.plexa)", whose patterns Qt
// takes from the parentheses.
QStringList qt_name_filters(const std::string& filter) {
    QStringList filters;
    const auto parts = split(filter, '|');
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string description = parts[i];
        const auto bracket = description.rfind(" (");
        if (bracket != std::string::npos && description.back() == ')') {
            description.erase(bracket);
        }
        filters << to_qstring(description + " (" + join(split(parts[i + 1], ';'), " ") + ")");
    }
    return filters;
}

std::string kind_description(const std::string& extension) {
    const picture_kind* kind = picture_kind_named(extension);
    return kind != nullptr ? kind->description : extension;
}

std::string::size_type last_separator(const std::string& path) {
    return path.find_last_of(path_separator == '/' ? "/" : "\\/");
}

std::string native(const QString& path) {
    return to_std_string(QDir::toNativeSeparators(path));
}

QWidget* dialog_parent() {
    return QApplication::activeWindow();
}

// Starts `dialog` where `file_name` points: its folder, and its name or mask.
void start_at(QFileDialog& dialog, const std::string& file_name, const std::string& initial_dir) {
    const auto cut = last_separator(file_name);
    const std::string folder =
        cut == std::string::npos ? initial_dir : file_name.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? file_name : file_name.substr(cut + 1);
    if (!folder.empty()) {
        dialog.setDirectory(to_qstring(folder));
    }
    if (name.find_first_of("*?") != std::string::npos) {
        QStringList filters = dialog.nameFilters();
        filters.prepend(to_qstring(name));
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.front());
    } else if (!name.empty()) {
        dialog.selectFile(to_qstring(name));
    }
}

class qt_file_dialogs : public file_dialog_service {
public:
    std::optional<std::vector<std::string>>
    open_pictures(const open_pictures_request& request) override {
        QFileDialog dialog(dialog_parent());
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.multi_select ? QFileDialog::ExistingFiles
                                                : QFileDialog::ExistingFile);
        dialog.setNameFilters(qt_name_filters(request.filter));
        start_at(dialog, request.file_name, request.initial_dir);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        std::vector<std::string> files;
        for (const QString& file : dialog.selectedFiles()) {
            files.push_back(native(file));
        }
        return files;
    }

    std::optional<std::string> save_picture(const save_picture_request& request) override {
        QFileDialog dialog(dialog_parent());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // picture_save_dialog asks itself, once the default extension has made the final name.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(to_qstring(request.default_extension));
        dialog.setNameFilters(qt_name_filters(request.filter));
        start_at(dialog, request.file_name, {});
        return chosen_file(dialog);
    }

    std::optional<std::string> open_file(const open_file_request& request) override {
        QFileDialog dialog(dialog_parent());
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters(qt_name_filters(request.filter));
        start_at(dialog, request.file_name, {});
        return chosen_file(dialog);
    }

private:
    static std::optional<std::string> chosen_file(QFileDialog& dialog) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return native(dialog.selectedFiles().front());
    }
};

file_dialog_service* replacement_service = nullptr;

} // namespace

file_dialog_service& file_dialogs() {
    static qt_file_dialogs qt_service;
    return replacement_service != nullptr ? *replacement_service : qt_service;
}

void replace_file_dialogs(file_dialog_service* replacement) {
    replacement_service = replacement;
}

std::string picture_filter(picture_kinds_listed listed) {
    std::vector<std::string> all_patterns;
    std::vector<std::pair<std::string, std::vector<std::string>>> kinds;
    for (const auto& extension : listed == picture_kinds_listed::read
                                     ? readable_picture_extensions()
                                     : written_picture_extensions()) {
        const std::string pattern = "*" + extension;
        all_patterns.push_back(pattern);
        const std::string description = kind_description(extension);
        const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto& known) {
            return known.first == description;
        });
        if (kind == kinds.end()) {
            kinds.push_back({description, {pattern}});
        } else {
            kind->second.push_back(pattern);
        }
    }
    const auto entry = [](const std::string& description,
                          const std::vector<std::string>& patterns) {
        const std::string list = join(patterns, ";");
        return description + " (" + list + ")|" + list;
    };
    std::string filter = entry("All pictures", all_patterns);
    for (const auto& [description, patterns] : kinds) {
        filter += '|';
        filter += entry(description, patterns);
    }
    return filter;
}

std::string with_default_extension(const std::string& name, const std::string& extension) {
    const auto cut = last_separator(name);
    const std::string file_part = cut == std::string::npos ? name : name.substr(cut + 1);
    if (extension.empty() || file_part.empty() || file_part.find('.') != std::string::npos) {
        return name;
    }
    return name + "." + extension;
}

bool picture_open_dialog::execute() {
    const auto chosen =
        file_dialogs().open_pictures({multi_select, initial_dir, file_name, filter});
    if (!chosen || chosen->empty()) {
        return false;
    }
    files = *chosen;
    file_name = files.front();
    return true;
}

bool picture_save_dialog::execute() {
    std::string start = file_name;
    while (true) {
        const auto chosen = file_dialogs().save_picture({start, default_extension, filter});
        if (!chosen || chosen->empty()) {
            return false;
        }
        const std::string name = with_default_extension(*chosen, default_extension);
        std::error_code ignored;
        if (!confirm_replace || !std::filesystem::exists(to_native_path(name), ignored) ||
            show_message_box(format_message(file_dialog_messages::replace_question, name),
                             file_dialog_messages::replace_caption, message_box_buttons::yes_no,
                             message_box_icon::warning) == message_box_result::yes) {
            file_name = name;
            return true;
        }
        start = name;
    }
}

bool file_open_dialog::execute() {
    const auto chosen = file_dialogs().open_file({file_name, filter});
    if (!chosen || chosen->empty()) {
        return false;
    }
    file_name = *chosen;
    return true;
}

} // namespace plexa
