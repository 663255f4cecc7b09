/*
 * Launches the configuration-transfer thread and forwards its progress and dispatch work to the UI
 * thread.
 */
#include "CfgThread.h"

namespace aviary {

CfgThread *CfgThread::start(TransferHost &host, QObject *parent)
{
    return launch<CfgThread>(host, parent, "CfgThread");
}

void CfgThread::AdvanceProgressSync(int value)
{
    onUi([this, value] { host_.advanceTransferProgress(value); });
}

void CfgThread::run()
{
    while (!isInterruptionRequested()) {
        // An abandoned thread skips the send step but keeps looping until a stop is requested.
        if (!abandoned())
            guarded([this] { host_.ConfigSendStep(); });
        onUi([this] { host_.DispatchReceived(); });
        msleep(1);
    }
}

} // namespace aviary
