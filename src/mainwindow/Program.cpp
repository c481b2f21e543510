#include "mainwindow/Program.h"

#include <QApplication>
#include <QMainWindow>

namespace kl {

int runProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kinloom"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kinloom"));
    window.resize(1200, 800);
    window.show();
    return QApplication::exec();
}

} // namespace kl
