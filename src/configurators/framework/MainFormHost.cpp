#include "MainFormHost.h"

#include "TForm1.h"
#include "DevicePort.h"
#include "TMainForm.h"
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

TMainForm &form()
{
    TMainForm *main = MainForm();
    if (!main)
        qFatal("A configurator needs the main window");
    return *main;
}

} // namespace

MainFormHost &MainFormHost::instance()
{
    static MainFormHost host;
    return host;
}

ExchangeState &MainFormHost::exchangeState() { return form().Exchange; }

void MainFormHost::addLogLine(const QString &line)
{
    if (TMainForm *main = MainForm())
        main->addLogLine(line);
}

void MainFormHost::setVersionText(const QString &text) { form().setStatusText(3, text); }

QString MainFormHost::versionText() const
{
    TMainForm *main = MainForm();
    return main ? main->statusText(3) : QString();
}

void MainFormHost::showStatusMessage(const QString &text, int ms)
{
    if (TMainForm *main = MainForm())
        main->statusBar()->showMessage(text, ms);
}

void MainFormHost::showProgress(int maximum)
{
    form().showProgressWindow(maximum);
}

void MainFormHost::closeProgress()
{
    if (TMainForm *main = MainForm(); main && main->Form1) {
        main->Form1->hide();
        main->showReadProgress(0, 0);
    }
}

void MainFormHost::showReadProgress(int received, int total)
{
    if (TMainForm *main = MainForm())
        main->showReadProgress(received, total);
}

void MainFormHost::portOn() { form().PortOn(); }

bool MainFormHost::tryPortOn() { return form().PortOn(); }

void MainFormHost::portOff()
{
    if (TMainForm *main = MainForm())
        main->PortOff();
}

void MainFormHost::startPortCloseTimer() { form().Timer1->start(); }

void MainFormHost::runBootThread() { form().RunBootThread(); }

void MainFormHost::stopBootThread()
{
    if (TMainForm *main = MainForm(); main && main->BootThreadRef)
        main->BootThreadRef->requestInterruption();
}

void MainFormHost::awaitBootThreadEnd()
{
    TMainForm *main = MainForm();
    // A thread that has already seen its stop reports no request any more
    // (QThread forgets it once finished), but its end handler may still be
    // queued: it must run before a new update opens the port.
    if (!main || !main->BootThreadRef
        || !(main->BootThreadRef->isInterruptionRequested() || main->BootThreadRef->isFinished()))
        return;
    const QPointer<BootThread> thread = main->BootThreadRef;
    // Its last pass may be waiting for the UI thread: serve it until the loop
    // has ended. Bounded, in case this runs inside one of its own passes.
    QElapsedTimer clock;
    clock.start();
    while (thread && !thread->wait(5) && clock.elapsed() < kBootThreadEndMs)
        QCoreApplication::sendPostedEvents(main, QEvent::MetaCall);
    // Its end handler: the count of transfer threads, and the port closed.
    QCoreApplication::sendPostedEvents(main, QEvent::MetaCall);
}

bool MainFormHost::portOpen() const { return form().ComPort1().isOpen(); }

bool MainFormHost::transferRunning() const { return form().TransferThreads > 0; }

void MainFormHost::runCfgThread()
{
    form().setTransferCommandsEnabled(false);
    form().RunCfgThread();
}

// These are called by the step on the write thread itself.
namespace {
CfgThread *writeThread()
{
    return qobject_cast<CfgThread *>(QThread::currentThread());
}
} // namespace

void MainFormHost::stopCfgThread()
{
    if (CfgThread *thread = writeThread())
        thread->requestInterruption();
    else if (TMainForm *main = MainForm(); main && main->CfgThreadRef)
        main->CfgThreadRef->requestInterruption();
}

bool MainFormHost::cfgThreadStopping() const
{
    CfgThread *thread = writeThread();
    return thread && thread->stopRequested();
}

void MainFormHost::runOnUiThread(const std::function<void()> &f)
{
    if (CfgThread *thread = writeThread())
        thread->RunSync(f); // skipped once the window is going away
    else
        aviary::runOnUiThread(MainForm(), f);
}

MsClock &MainFormHost::clock() { return form().transport().clock(); }

void MainFormHost::clearReceived() { form().RxClear(); }

void MainFormHost::advanceProgress(int value)
{
    if (TMainForm *main = MainForm(); main && main->Form1)
        main->Form1->advance(value);
}

bool MainFormHost::writeUsbReports(const QByteArray &bytes)
{
    TMainForm *main = MainForm();
    return main && main->HidDevice
           && main->HidDevice->WriteReports(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
}

bool MainFormHost::writeUsbText(const QByteArray &text)
{
    TMainForm *main = MainForm();
    return main && main->HidDevice && main->HidDevice->WriteText(text);
}

QString MainFormHost::usbWriteError() const
{
    TMainForm *main = MainForm();
    return main && main->HidDevice ? main->HidDevice->lastWriteError() : QString();
}

QByteArray &MainFormHost::fileBuffer() { return form().FileBuffer; }

void MainFormHost::setCurrentFileName(const QString &name) { form().CurrentFileName = name; }

void MainFormHost::resetDevicesMenu()
{
    // Also reached while the program ends and the main window is going.
    if (TMainForm *main = MainForm())
        main->ResetDevicesMenu();
}

void MainFormHost::Line::SendByte(uint8_t byte) { form().SendByte(byte); }

void MainFormHost::Line::SendBytes(const uint8_t *data, int count) { form().SendBytes(data, count); }

void MainFormHost::Line::WaitMs(int ms) { form().WaitMs(ms); }

uint32_t MainFormHost::Line::nowMs() { return form().transport().nowMs(); }

uint32_t MainFormHost::Line::sentByMs() { return form().transport().sentByMs(); }

unsigned MainFormHost::Line::sendFailures() const { return form().transport().sendFailures(); }

std::optional<uint32_t> MainFormHost::Line::lostAtMs() const { return form().transport().lostAtMs(); }

} // namespace aviary
