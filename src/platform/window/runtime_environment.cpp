#include "platform/window/runtime_environment.h"

#include "platform/window/qt_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace plexa {

namespace {

class qt_environment : public runtime_environment {
public:
    std::string executable_path() const override {
        return to_std_string(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    }

    std::vector<std::string> arguments() const override {
        const QStringList all = QCoreApplication::arguments();
        std::vector<std::string> result;
        for (qsizetype i = 1; i < all.size(); ++i) {
            result.push_back(to_std_string(all[i]));
        }
        return result;
    }
};

runtime_environment* replacement_environment = nullptr;

} // namespace

runtime_environment& environment() {
    static qt_environment qt_service;
    return replacement_environment != nullptr ? *replacement_environment : qt_service;
}

void replace_environment(runtime_environment* replacement) {
    replacement_environment = replacement;
}

} // namespace plexa
