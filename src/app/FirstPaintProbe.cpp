/*
 * Filters every event in the application until the first paint of any widget inside the given
 * window. It then prints, on a later event-loop pass, the milliseconds on the given timer and
 * quits.
 */
#include "FirstPaintProbe.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace aviary {

FirstPaintProbe::FirstPaintProbe(QWidget *window, const QElapsedTimer &sinceStart)
    : QObject(window)
    , window_(window)
    , sinceStart_(sinceStart)
{
    qApp->installEventFilter(this);
}

bool FirstPaintProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == window_) {
        seen_ = true;
        // Queued: the whole window's paint pass ends before the line goes out.
        QTimer::singleShot(0, this, [this] {
            std::printf("first paint after %lld ms\n", static_cast<long long>(sinceStart_.elapsed()));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }
    // Returning false lets each event, that paint included, go on to its receiver.
    return false;
}

} // namespace aviary
