#include "app/program_windows.h"
#include "program_info.h"
#include "window_rules/start_arguments.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Answered before QApplication exists, so that they need no display.
    const plexa::start_arguments arguments =
        plexa::parse_start_arguments(std::vector<std::string>(argv + 1, argv + argc));
    if (arguments.help) {
        std::cout << plexa::start_help_text;
        return 0;
    }
    if (arguments.version) {
        std::cout << "plexa " << plexa::program_version << '\n' << plexa::program_licence;
        return 0;
    }
    QApplication application(argc, argv);
    QIcon icon;
    for (QDirIterator sizes(QStringLiteral(":/icons")); sizes.hasNext();) {
        icon.addFile(sizes.next());
    }
    QApplication::setWindowIcon(icon);
    // Lets Wayland compositors match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(plexa::desktop_id));
    return plexa::run_program();
}
