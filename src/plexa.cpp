#include "app/program_windows.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    return plexa::run_program();
}
