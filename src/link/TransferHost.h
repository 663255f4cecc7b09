#pragma once
// What the transfer threads ask of the main window. Everything but
// ConfigSendStep is called on the UI thread (the threads hand over to it).
#include <QString>

class QObject;

namespace aviary {

class TransferHost
{
public:
    virtual ~TransferHost() = default;

    // The object whose thread is the UI thread.
    virtual QObject *uiContext() = 0;

    virtual void DispatchReceived() = 0;
    virtual void FirmwareStep() = 0;
    // Runs on the CfgThread itself.
    virtual void ConfigSendStep() = 0;

    virtual void showTransferMessage(const QString &text) = 0;
    virtual void advanceTransferProgress(int value) = 0;
};

} // namespace aviary
