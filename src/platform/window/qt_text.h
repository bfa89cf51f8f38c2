#pragma once

#include <QString>
#include <string>

namespace plexa {

// Text is UTF-8 std::string in the core; these are the only crossings into Qt's strings.
inline QString to_qstring(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string to_std_string(const QString& text) {
    return text.toStdString();
}

} // namespace plexa
