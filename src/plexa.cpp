#include "app/program_windows.h"
#include "program_info.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    // Answered before QApplication exists, so that it needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "plexa " << plexa::program_version << '\n' << plexa::program_licence;
            return 0;
        }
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
