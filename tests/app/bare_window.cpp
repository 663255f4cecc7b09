// The reference app_startup_bench times beside aviary: a bare QMainWindow of
// aviary's size in a program that links only Qt's widgets, reporting its first
// paint the way aviary does with --quit-after-first-paint.
#include "FirstPaintProbe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(800, 600);
    new aviary::FirstPaintProbe(&window, sinceStart); // owned by the window
    window.show();
    return app.exec();
}
