/*
 * Hands window work to the UI thread unless shutdown has begun, and ends the thread: abandon()
 * sets the flag and requests interruption. stopAndWait() then waits in 5 ms steps, delivering
 * queued hand-overs meanwhile so that a pass blocked on the UI thread can finish.
 */
#include "TransferThread.h"

#include "UiHandOver.h"

#include <QCoreApplication>

namespace aviary {

TransferThread::TransferThread(TransferHost &host, QObject *parent)
    : QThread(parent)
    , host_(host)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TransferThread::guarded(const std::function<void()> &f)
{
    try {
        f();
    } catch (...) {
        // A failed pass does not end the transfer; only a stop request does.
    }
}

void TransferThread::onUi(const std::function<void()> &f)
{
    if (abandoned())
        return;
    runOnUiThread(host_.uiContext(), [this, &f] {
        // Checked again on the UI thread, because abandon() may come between the queuing and the
        // run.
        if (!abandoned())
            guarded(f);
    });
}

void TransferThread::ShowMessageSync(const QString &text)
{
    onUi([this, &text] { host_.showTransferMessage(text); });
}

void TransferThread::abandon()
{
    abandoned_ = true;
    requestInterruption();
}

void TransferThread::stopAndWait()
{
    abandon();
    while (!wait(5))
        QCoreApplication::sendPostedEvents(host_.uiContext(), QEvent::MetaCall);
}

} // namespace aviary
