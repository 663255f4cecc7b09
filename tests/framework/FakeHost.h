#pragma once
// A ConfiguratorHost for window tests: an in-memory line, recorded log
// lines and main-window calls, a chosen data folder. Installs itself for its
// lifetime.
#include "ConfiguratorHost.h"
#include "ExchangeState.h"
#include "FakeTransport.h"

#include <QByteArray>
#include <QStringList>
#include <atomic>

namespace aviary::test {

class FakeHost : public ConfiguratorHost
{
public:
    explicit FakeHost(QString dataFolder = QString()) : dataFolder_(std::move(dataFolder)) { install(this); }
    ~FakeHost() override { install(nullptr); }

    ExchangeState &exchangeState() override { return state; }
    Transport &transport() override { return line; }
    void addLogLine(const QString &text) override { log << text; }
    void setVersionText(const QString &text) override { version = text; }
    QString versionText() const override { return version; }
    void showStatusMessage(const QString &text, int ms) override
    {
        statusMessage = text;
        statusMessageMs = ms;
    }
    void showProgress(int maximum) override
    {
        progressMaximum = maximum;
        progressShown = true;
    }
    void closeProgress() override { progressShown = false; }
    void portOn() override
    {
        ++portOns;
        portIsOpen = true;
    }
    void portOff() override
    {
        ++portOffs;
        portIsOpen = false;
    }
    bool portOpen() const override { return portIsOpen; }
    void startPortCloseTimer() override { ++portCloseTimerStarts; }
    QString portName() const override { return port; }
    void runBootThread() override { bootThreadRunning = true; }
    void stopBootThread() override { bootThreadRunning = false; }
    // The write thread: the test runs the window's ConfigSendStep on a thread of its own.
    void runCfgThread() override
    {
        ++cfgThreadStarts;
        transferCommandsEnabled = false;
        cfgStop = false;
    }
    void stopCfgThread() override { cfgStop = true; }
    // Reports windowGoing, not cfgStop: stopCfgThread sets only cfgStop, so this turns true only
    // when the test sets windowGoing itself.
    bool cfgThreadStopping() const override { return windowGoing; }
    // writeClock is not owned; while it is null the base host's clock is used.
    MsClock &clock() override { return writeClock ? *writeClock : ConfiguratorHost::clock(); }
    void clearReceived() override { ++receiveClears; }
    void advanceProgress(int value) override { progressAdvanced += value; }
    // Both USB writes always report success and append to the same usbWrites list, so report and
    // text writes stay in call order.
    bool writeUsbReports(const QByteArray &bytes) override
    {
        usbWrites << bytes;
        return true;
    }
    bool writeUsbText(const QByteArray &text) override
    {
        usbWrites << text;
        return true;
    }
    QByteArray &fileBuffer() override { return buffer; }
    void setCurrentFileName(const QString &name) override { currentFileName = name; }
    void resetDevicesMenu() override { ++devicesMenuResets; }
    // An empty folder falls back to the base host's folder, so setDataDir with an empty string
    // returns to it.
    QString dataDir() const override { return dataFolder_.isEmpty() ? ConfiguratorHost::dataDir() : dataFolder_; }

    void setDataDir(const QString &folder) { dataFolder_ = folder; }

    ExchangeState state;
    FakeTransport line;
    QStringList log;
    QString version;
    QString statusMessage;
    int statusMessageMs = 0;
    int progressMaximum = 0;
    bool progressShown = false;
    int portOns = 0;
    int portOffs = 0;
    bool portIsOpen = false;
    int portCloseTimerStarts = 0;
    QString port = QStringLiteral("ttyFAKE");
    bool bootThreadRunning = false;
    // fileBuffer returns this by reference, so what the window writes into these 16384 zeroed
    // bytes stays visible to the test.
    QByteArray buffer = QByteArray(16384, '\0');
    int cfgThreadStarts = 0;
    bool transferCommandsEnabled = true;
    // Atomic because the send step's own thread reads these flags while the test thread sets them.
    std::atomic<bool> cfgStop{false};
    std::atomic<bool> windowGoing{false}; // as while the window closes during a write
    MsClock *writeClock = nullptr; // the system clock unless set
    int receiveClears = 0;
    QList<QByteArray> usbWrites; // what went to the USB link, call by call
    int progressAdvanced = 0;
    QString currentFileName;
    int devicesMenuResets = 0;

private:
    QString dataFolder_;
};

} // namespace aviary::test
