#pragma once
// Firmware transfer: each pass dispatches the received bytes and runs one
// firmware step of the active configurator, both on the UI thread, with a
// 1 ms pause after each. A stop request lets the current pass finish.
#include "TransferThread.h"

namespace aviary {

class BootThread : public TransferThread
{
    Q_OBJECT

public:
    // Created running at low priority; frees itself when it ends.
    static BootThread *start(TransferHost &host, QObject *parent);

    // Sets bar's position ("setValue") through the UI thread.
    void SetProgressSync(int value, QObject *bar);

protected:
    void run() override;

private:
    using TransferThread::TransferThread;
};

} // namespace aviary
