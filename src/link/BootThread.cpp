/*
 * Launches the firmware-transfer thread and routes all its UI work, bar updates and each pass's
 * two steps, through onUi.
 */
#include "BootThread.h"

namespace aviary {

BootThread *BootThread::start(TransferHost &host, QObject *parent)
{
    return launch<BootThread>(host, parent, "BootThread");
}

void BootThread::SetProgressSync(int value, QObject *bar)
{
    onUi([value, bar] {
        // A null bar skips the update; the direct call is possible because onUi already runs this
        // on the UI thread.
        if (bar)
            QMetaObject::invokeMethod(bar, "setValue", Qt::DirectConnection, Q_ARG(int, value));
    });
}

void BootThread::run()
{
    while (!isInterruptionRequested()) {
        onUi([this] { host_.DispatchReceived(); });
        msleep(1);
        onUi([this] { host_.FirmwareStep(); });
        msleep(1);
    }
}

} // namespace aviary
