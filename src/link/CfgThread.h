#pragma once
// Configuration transfer: each pass runs the active configurator's sending
// step on this thread, then dispatches the received bytes on the UI thread,
// then pauses 1 ms. The step may block while it polls for the device's
// acknowledgement; it should watch stopRequested() while it does.
#include "TransferThread.h"

namespace aviary {

class CfgThread : public TransferThread
{
    Q_OBJECT

public:
    // Created running at low priority; frees itself when it ends.
    static CfgThread *start(TransferHost &host, QObject *parent);

    // Adds value to the progress window's bar through the UI thread.
    void AdvanceProgressSync(int value);
    // Any other window work of the step: f on the UI thread, waiting for it;
    // skipped once the thread is abandoned.
    void RunSync(const std::function<void()> &f) { onUi(f); }

protected:
    void run() override;

private:
    using TransferThread::TransferThread;
};

} // namespace aviary
