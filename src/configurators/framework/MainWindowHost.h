/*
 * A single MainWindowHost serves as the program's ConfiguratorHost and passes each call on to the
 * main window found through mainWindow(). Calls that cannot do without the window stop the program
 * with qFatal when it is absent. Calls that may come while the program ends check for it and
 * otherwise do nothing or return an empty or false value. Thread calls check
 * QThread::currentThread to tell the write thread apart from the UI thread.
 */
#pragma once
// The program's ConfiguratorHost: the one main window (MainWindow).
#include "ConfiguratorHost.h"
#include "Transport.h"

namespace aviary {

class MainWindowHost : public ConfiguratorHost
{
public:
    // A function-local static, built on the first call.
    static MainWindowHost &instance();

    ExchangeState &exchangeState() override;
    Transport &transport() override { return transport_; }
    void addLogLine(const QString &line) override;
    void setVersionText(const QString &text) override;
    QString versionText() const override;
    void showStatusMessage(const QString &text, int ms) override;
    void showProgress(int maximum) override;
    void closeProgress() override;
    void showReadProgress(int received, int total) override;
    void portOn() override;
    void portOff() override;
    bool tryPortOn() override;
    void startPortCloseTimer() override;
    void stopPortCloseTimer() override;
    bool handlingReceived() const override;
    QString portName() const override;
    void runBootThread() override;
    void stopBootThread() override;
    // Waits only when a stop was requested or the boot thread has finished. It then waits in 5 ms
    // steps for at most 3 s, delivering queued calls to the window between steps.
    void awaitBootThreadEnd() override;
    bool portOpen() const override;
    bool transferRunning() const override;
    void runCfgThread() override;
    void stopCfgThread() override;
    bool cfgThreadStopping() const override;
    // On the write thread this goes through the thread's RunSync; anywhere else it goes to
    // aviary::runOnUiThread with the window.
    void runOnUiThread(const std::function<void()> &f) override;
    MsClock &clock() override;
    void clearReceived() override;
    void advanceProgress(int value) override;
    bool writeUsbReports(const QByteArray &bytes) override;
    bool writeUsbText(const QByteArray &text) override;
    QString usbWriteError() const override;
    QByteArray &fileBuffer() override;
    void setCurrentFileName(const QString &name) override;
    void resetDevicesMenu() override;

private:
    // Sends through whatever line the main window uses at the moment of sending.
    class Line : public Transport
    {
    public:
        void SendByte(uint8_t byte) override;
        void SendBytes(const uint8_t *data, int count) override;
        void WaitMs(int ms) override;
        uint32_t nowMs() override;
        uint32_t sentByMs() override;
        unsigned sendFailures() const override;
        std::optional<uint32_t> lostAtMs() const override;
    };
    // Line holds no state, and each call looks the window up again.
    Line transport_;
};

} // namespace aviary
