#pragma once
// What a configurator window needs from the main window: the shared
// exchange state and line, the log pane, status panel 3, the progress
// window, the port switch and its closing timer, the firmware thread, the
// file hand-over area and the Devices menu. The program's host is the main
// window (MainWindowHost); tests install one of their own.
#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

namespace aviary {

struct ExchangeState;
class MsClock;
class Transport;

class ConfiguratorHost
{
public:
    virtual ~ConfiguratorHost() = default;

    virtual ExchangeState &exchangeState() = 0;
    virtual Transport &transport() = 0;

    virtual void addLogLine(const QString &line) = 0;
    virtual void setVersionText(const QString &text) = 0; // status bar panel 3
    virtual QString versionText() const { return {}; }
    // A passing note in the status bar's message area for ms milliseconds;
    // a host without a status bar ignores it.
    virtual void showStatusMessage(const QString &text, int ms)
    {
        Q_UNUSED(text)
        Q_UNUSED(ms)
    }

    // The progress window of a configuration write.
    virtual void showProgress(int maximum) = 0;
    virtual void closeProgress() = 0;
    // A configuration coming in from the device: received of total bytes.
    // A read that lasts shows it in the status bar; closeProgress and a
    // complete image end it.
    virtual void showReadProgress(int received, int total)
    {
        Q_UNUSED(received)
        Q_UNUSED(total)
    }

    virtual void portOn() = 0;
    virtual void portOff() = 0;
    // portOn(), telling whether the port is open afterwards (when it is not,
    // the installer has been told why).
    virtual bool tryPortOn()
    {
        portOn();
        return true;
    }
    // The main window's timer that closes the port once no bytes are being handled.
    virtual void startPortCloseTimer() = 0;
    // A close still pending is not wanted: a new exchange has the port.
    virtual void stopPortCloseTimer() {}
    // Received bytes are being handed on (a box may be open among them):
    // the port is not to be closed under them now.
    virtual bool handlingReceived() const { return false; }
    // The port the next exchange opens, as the installer named it.
    virtual QString portName() const { return {}; }

    // The firmware thread; its end closes the port.
    virtual void runBootThread() = 0;
    virtual void stopBootThread() = 0;
    // A firmware thread asked to stop ends at its next pass, and its end
    // closes the port. A new update waits for that before it opens the port
    // and starts its own thread.
    virtual void awaitBootThreadEnd() {}
    // The serial port is open (a line that went away closes it).
    virtual bool portOpen() const { return true; }
    // A firmware or write thread has not yet ended (its end closes the port).
    virtual bool transferRunning() const { return false; }

    // The write thread (CfgThread) of the models that wait on a worker for
    // the device's answer. runCfgThread disables "Update", "Read Device",
    // "Write Device" and their buttons and starts the thread, which runs the
    // active configurator's ConfigSendStep; its end enables them again and
    // closes the port. The rest is called on the write thread itself.
    // A host without a write thread starts nothing.
    virtual void runCfgThread() {}
    virtual void stopCfgThread() {}                          // it ends after the current pass
    virtual bool cfgThreadStopping() const { return false; } // window closing, program ending
    // Runs f on the UI thread and waits for it; skipped once the thread is
    // being abandoned (its window going away).
    virtual void runOnUiThread(const std::function<void()> &f);
    // The clock a waiting step measures with.
    virtual MsClock &clock();
    // Empties the receive ring buffer (UI thread).
    virtual void clearReceived() {}
    // Adds value to the progress window's bar (UI thread).
    virtual void advanceProgress(int value) { Q_UNUSED(value) }

    // The USB HID link of the Finchv2's firmware update: output
    // reports of a byte run, or a text; false when nothing could be written.
    virtual bool writeUsbReports(const QByteArray &bytes) { Q_UNUSED(bytes) return false; }
    virtual bool writeUsbText(const QByteArray &text) { Q_UNUSED(text) return false; }
    // Why the last of those writes failed, in the system's words.
    virtual QString usbWriteError() const { return {}; }

    // The file buffer and the current file name.
    virtual QByteArray &fileBuffer() = 0;
    virtual void setCurrentFileName(const QString &name) = 0;

    // Every Devices item unticked and enabled.
    virtual void resetDevicesMenu() = 0;

    // A window of the configurator's own (a dialog) translated from a file
    // of the "Language" folder, in the language in use; what goes wrong is
    // a line in the log.
    virtual void translateWindow(QWidget *window, const QString &fileName);

    // The folder the program's data folders lie in ("DefaultConfig",
    // "FirmwareUpdates" ...): beside the program, or $AVIARY_DATA_DIR.
    virtual QString dataDir() const;

    // The host in use: the main window unless a test installed another.
    static ConfiguratorHost &current();
    static void install(ConfiguratorHost *host); // nullptr: back to the main window
};

} // namespace aviary
