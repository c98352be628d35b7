// The floor for the desktop program's start-up: a bare Qt main window with a menu bar and a status
// bar and nothing else, started and shown the way the program starts. The start-up benchmark times
// this beside the program.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu("File");
    window.statusBar()->showMessage("Ready");
    window.resize(1000, 700);
    window.show();
    return QApplication::exec();
}
