#include "platform/window/program_file_location.h"

#include "platform/core/native_path.h"
#include "platform/window/qt_text.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace plexa {

namespace {

// Permissions, read-only media and access lists all have their say; trying is the only sure
// test.
bool can_create_files_in(const std::string& folder) {
    QTemporaryFile probe(to_qstring(folder) + "plexa-probe-XXXXXX");
    return probe.open();
}

} // namespace

std::string writable_program_file(const std::string& program_folder, const std::string& name) {
    if (can_create_files_in(program_folder)) {
        return program_folder + name;
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!config.isEmpty() && QDir().mkpath(config)) {
        const std::string folder = to_std_string(QDir::toNativeSeparators(config)) + path_separator;
        if (can_create_files_in(folder)) {
            return folder + name;
        }
    }
    return program_folder + name;
}

} // namespace plexa
