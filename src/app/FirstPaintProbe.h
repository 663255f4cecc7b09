#pragma once
// --quit-after-first-paint: once the main window (or any widget in it) has
// been painted for the first time, prints "first paint after N ms" (N from
// the start of main) on standard output and quits. Start-up benchmarks and
// the package test start the program with it and wait for that line.
#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace aviary {

class FirstPaintProbe : public QObject
{
public:
    FirstPaintProbe(QWidget *window, const QElapsedTimer &sinceStart);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window_;
    QElapsedTimer sinceStart_;
    bool seen_ = false;
};

} // namespace aviary
