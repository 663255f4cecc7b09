#pragma once
// Runs a function on the thread of a context object and waits for it. On
// that thread itself the function runs at once (a blocking queued call would
// deadlock there).
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

namespace aviary {

template<typename F>
void runOnUiThread(QObject *context, F &&f)
{
    if (!context || QThread::currentThread() == context->thread())
        std::forward<F>(f)();
    else
        QMetaObject::invokeMethod(context, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

} // namespace aviary
