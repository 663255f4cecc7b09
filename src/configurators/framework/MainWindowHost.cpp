#include "MainWindowHost.h"

#include "ProgressWindow.h"
#include "DevicePort.h"
#include "MainWindow.h"
#include "BootThread.h"
#include "CfgThread.h"
#include "HidLink.h"
#include "LineTransport.h"
#include "UiHandOver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

namespace aviary {

namespace {

constexpr int kBootThreadEndMs = 3000;

MainWindow &window()
{
    MainWindow *main = mainWindow();
    if (!main)
        qFatal("A configurator needs the main window");
    return *main;
}

} // namespace

MainWindowHost &MainWindowHost::instance()
{
    static MainWindowHost host;
    return host;
}

ExchangeState &MainWindowHost::exchangeState() { return window().exchangeState(); }

void MainWindowHost::addLogLine(const QString &line)
{
    if (MainWindow *main = mainWindow())
        main->addLogLine(line);
}

void MainWindowHost::setVersionText(const QString &text) { window().setStatusText(3, text); }

QString MainWindowHost::versionText() const
{
    MainWindow *main = mainWindow();
    return main ? main->statusText(3) : QString();
}

void MainWindowHost::showStatusMessage(const QString &text, int ms)
{
    if (MainWindow *main = mainWindow())
        main->statusBar()->showMessage(text, ms);
}

void MainWindowHost::showProgress(int maximum)
{
    window().showProgressWindow(maximum);
}

void MainWindowHost::closeProgress()
{
    if (MainWindow *main = mainWindow()) {
        main->hideProgressWindow();
        main->showReadProgress(0, 0);
    }
}

void MainWindowHost::showReadProgress(int received, int total)
{
    if (MainWindow *main = mainWindow())
        main->showReadProgress(received, total);
}

void MainWindowHost::portOn() { window().portOn(); }

bool MainWindowHost::tryPortOn() { return window().portOn(); }

void MainWindowHost::portOff()
{
    if (MainWindow *main = mainWindow())
        main->portOff();
}

// Also reached while the program ends: a configurator's session gives its
// port back when the configurator goes, and the main window may be gone.
void MainWindowHost::startPortCloseTimer()
{
    if (MainWindow *main = mainWindow())
        main->portCloseTimer()->start();
}

void MainWindowHost::stopPortCloseTimer()
{
    if (MainWindow *main = mainWindow())
        main->portCloseTimer()->stop();
}

bool MainWindowHost::handlingReceived() const
{
    MainWindow *main = mainWindow();
    return main && main->handlingReceived();
}

QString MainWindowHost::portName() const
{
    MainWindow *main = mainWindow();
    return main ? main->comPortName() : QString();
}

void MainWindowHost::runBootThread() { window().runBootThread(); }

void MainWindowHost::stopBootThread()
{
    if (MainWindow *main = mainWindow(); main && main->bootThread())
        main->bootThread()->requestInterruption();
}

void MainWindowHost::awaitBootThreadEnd()
{
    MainWindow *main = mainWindow();
    // A thread that has already seen its stop reports no request any more
    // (QThread forgets it once finished), but its end handler may still be
    // queued: it must run before a new update opens the port.
    if (!main || !main->bootThread()
        || !(main->bootThread()->isInterruptionRequested() || main->bootThread()->isFinished()))
        return;
    const QPointer<BootThread> thread = main->bootThread();
    // Its last pass may be waiting for the UI thread: serve it until the loop
    // has ended. Bounded, in case this runs inside one of its own passes.
    QElapsedTimer clock;
    clock.start();
    while (thread && !thread->wait(5) && clock.elapsed() < kBootThreadEndMs)
        QCoreApplication::sendPostedEvents(main, QEvent::MetaCall);
    // Its end handler: the count of transfer threads, and the port closed.
    QCoreApplication::sendPostedEvents(main, QEvent::MetaCall);
}

bool MainWindowHost::portOpen() const { return window().devicePort().isOpen(); }

bool MainWindowHost::transferRunning() const { return window().transferThreads() > 0; }

void MainWindowHost::runCfgThread()
{
    window().setTransferCommandsEnabled(false);
    window().runCfgThread();
}

// These are called by the step on the write thread itself.
namespace {
CfgThread *writeThread()
{
    return qobject_cast<CfgThread *>(QThread::currentThread());
}
} // namespace

void MainWindowHost::stopCfgThread()
{
    if (CfgThread *thread = writeThread())
        thread->requestInterruption();
    else if (MainWindow *main = mainWindow(); main && main->cfgThread())
        main->cfgThread()->requestInterruption();
}

bool MainWindowHost::cfgThreadStopping() const
{
    CfgThread *thread = writeThread();
    return thread && thread->stopRequested();
}

void MainWindowHost::runOnUiThread(const std::function<void()> &f)
{
    if (CfgThread *thread = writeThread())
        thread->RunSync(f); // skipped once the window is going away
    else
        aviary::runOnUiThread(mainWindow(), f);
}

MsClock &MainWindowHost::clock() { return window().transport().clock(); }

void MainWindowHost::clearReceived() { window().RxClear(); }

void MainWindowHost::advanceProgress(int value)
{
    if (MainWindow *main = mainWindow())
        main->progressWindow()->advance(value);
}

bool MainWindowHost::writeUsbReports(const QByteArray &bytes)
{
    MainWindow *main = mainWindow();
    return main && main->usbLink()
           && main->usbLink()->WriteReports(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
}

bool MainWindowHost::writeUsbText(const QByteArray &text)
{
    MainWindow *main = mainWindow();
    return main && main->usbLink() && main->usbLink()->WriteText(text);
}

QString MainWindowHost::usbWriteError() const
{
    MainWindow *main = mainWindow();
    return main && main->usbLink() ? main->usbLink()->lastWriteError() : QString();
}

QByteArray &MainWindowHost::fileBuffer() { return window().fileBuffer(); }

void MainWindowHost::setCurrentFileName(const QString &name) { window().setCurrentFileName(name); }

void MainWindowHost::resetDevicesMenu()
{
    // Also reached while the program ends and the main window is going.
    if (MainWindow *main = mainWindow())
        main->resetDevicesMenu();
}

void MainWindowHost::Line::SendByte(uint8_t byte) { window().SendByte(byte); }

void MainWindowHost::Line::SendBytes(const uint8_t *data, int count) { window().SendBytes(data, count); }

void MainWindowHost::Line::WaitMs(int ms) { window().WaitMs(ms); }

uint32_t MainWindowHost::Line::nowMs() { return window().transport().nowMs(); }

uint32_t MainWindowHost::Line::sentByMs() { return window().transport().sentByMs(); }

unsigned MainWindowHost::Line::sendFailures() const { return window().transport().sendFailures(); }

std::optional<uint32_t> MainWindowHost::Line::lostAtMs() const { return window().transport().lostAtMs(); }

} // namespace aviary
