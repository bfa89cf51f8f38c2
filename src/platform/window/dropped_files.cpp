#include "platform/window/dropped_files.h"

#include "platform/window/qt_text.h"

#include <QUrl>

namespace plexa {

std::vector<std::string> dropped_files(const QMimeData& data) {
    std::vector<std::string> paths;
    for (const QUrl& url : data.urls()) {
        paths.push_back(url.isLocalFile() ? to_std_string(url.toLocalFile()) : std::string());
    }
    return paths;
}

} // namespace plexa
