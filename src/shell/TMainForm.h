#pragma once
// The main window: the MDI frame, its menus, tool bar, log pane and status
// bar, the serial port, the receive pipeline, the shared exchange state and
// file buffer, and the forwarding of every command and received byte to the
// configurator that is the active MDI child. There is one instance, reached
// through MainForm().
#include "ConfiguratorInterface.h"
#include "ExchangeState.h"
#include "Model.h"
#include "ReceivePipeline.h"
#include "TransferHost.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;

namespace aviary {

class BootThread;
class CfgThread;
class HidBackend;
class HidLink;
class LineTransport;
class LogPane;
class DevicePort;
class TAboutBox;
class TForm1;
class TForm2;

class TMainForm : public QMainWindow, public TransferHost
{
    Q_OBJECT

public:
    // Builds the window and its companions (about box, progress window); the
    // settings dialog waits until it is first wanted. The serial port stays closed.
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // ---- Companion windows, kept until the end.
    TAboutBox *AboutBox = nullptr;
    TForm1 *Form1 = nullptr;
    // The "Settings" dialog, built (listing the serial ports) and translated
    // the first time it is asked for.
    TForm2 *settingsDialog();

    // ---- Controls (object names as the language files know them).
    QMdiArea *mdiArea() const { return mdiArea_; }
    LogPane *RichEdit1 = nullptr;
    QToolBar *ToolBar2 = nullptr;
    QTimer *Timer1 = nullptr; // port closing after an exchange, 100 ms, off at start
    QMenu *Devices1 = nullptr;
    QMenu *RecentFiles1 = nullptr; // File → "Recent Files", most recent first
    QLabel *StartHint = nullptr;   // in the empty MDI area: what to do first
    QAction *FileNew1 = nullptr, *FileOpen1 = nullptr, *FileClose1 = nullptr, *FileSave1 = nullptr,
            *FileSaveAs1 = nullptr, *ReadDevice1 = nullptr, *ReadDevice_1 = nullptr, *WriteDevice1 = nullptr,
            *FileExit1 = nullptr, *Setup1 = nullptr, *Update1 = nullptr, *HelpAbout1 = nullptr, *Clear1 = nullptr;
    QAction *ToolButton10 = nullptr, *ToolButton11 = nullptr, *ToolButton12 = nullptr, *ToolButton13 = nullptr,
            *ToolButton14 = nullptr, *ToolButton9 = nullptr;
    // File → "Compare with File…" and "Compare with Device" (TMainFormCompare.cpp).
    QAction *CompareWithFile1 = nullptr, *CompareWithDevice1 = nullptr;
    QAction *deviceAction(Model model) const;

    // Status bar: panel 0 hints, 1 port name, 2 "Connected"/"Disconnected",
    // 3 the firmware identification after "VerID:".
    void setStatusText(int panel, const QString &text);
    // Panel 2: "Connected" or "Disconnected", as the port is.
    void showPortState();
    QString statusText(int panel) const;

    // Adds a line to the log pane.
    void addLogLine(const QString &line);

    // ---- Shared state of the exchanges.
    ExchangeState Exchange;
    static constexpr int kFileBufferSize = 16384; // at least the 12292 of the largest file form
    QByteArray FileBuffer;
    QString CurrentFileName; // "1" when there is none
    bool InRxChar = false;
    // Set while only window-system events run (showProgressWindow): no byte
    // reaches a handler and no transfer step runs meanwhile.
    bool PaintOnly = false;
    QStringList LanguageNames;
    QString CurrentLanguage;

    // ---- Configurators.
    // The window last created for a model (LarkCfg, FinchCfg, ...).
    QPointer<QWidget> &configuratorRef(Model model);
    // The active MDI child's configurator, or null.
    ConfiguratorInterface *activeConfigurator() const;
    // The Devices item of model: closes every configurator, opens this one.
    // Returns the new window, or null when the model has none registered.
    QWidget *openConfigurator(Model model);
    void CloseAllConfigurators();
    // Every Devices item unticked and enabled (those with a configurator).
    void ResetDevicesMenu();

    // ---- Receive pipeline (UI thread).
    void RxWrite(uint8_t byte) { pipeline_.RxWrite(byte); }
    uint8_t RxRead() { return pipeline_.RxRead(); }
    bool RxHasData() const { return pipeline_.RxHasData(); }
    void RxClear() { pipeline_.RxClear(); }
    void DispatchReceived() override;
    // The echo of a USB input report: logged and queued, not dispatched.
    void LogReceived(const uint8_t *data, int count);
    // The USB link's data callback: one input report's payload and its
    // signed length byte. Lengths outside 0..63 only log "Wrong USB packet".
    void UsbRxData(const uint8_t *data, int8_t length);
    // The USB link, created and started with the window: its notices go to
    // the log pane, its input reports to UsbRxData.
    HidLink *HidDevice = nullptr;
    // Replaces the USB link by one on backend (tests use a fake).
    void useHidBackend(HidBackend &backend);
    // The serial receive notification; count = bytes waiting on the port.
    void ComPort1RxChar(int count);
    // The same notification with given bytes (what ComPort1RxChar does after reading).
    void serialNotification(const QByteArray &bytes);
    const ReceivePipeline &pipeline() const { return pipeline_; }
    QString LogText() const { return pipeline_.mirror.LogText; }
    int LogLength() const { return pipeline_.mirror.LogLength(); }

    // ---- Serial line.
    DevicePort &ComPort1() { return *comPort_; }
    // Where the send primitives write: the serial port, unless a test installs another.
    LineTransport &transport();
    void setTransport(LineTransport *transport);
    // Opens name and reports it in the log and status bar; false (after a
    // message box with the system's text) when it cannot be opened.
    bool OpenComPort(const QString &name);
    // The port switch, stored as "COM enable": on opens the port in use
    // (false, after a message box, when it cannot be opened), off closes it.
    bool PortOn();
    void PortOff();
    // Switches as the settings dialog's OK does, with the port it shows.
    bool applyPortState(bool enabled, const QString &name);
    // Use path as the serial port for this run (--port), without storing it;
    // an empty path goes back to the stored "COM".
    void setPortOverride(const QString &path);
    QString portOverride() const { return portOverride_; }
    // The port in use: the override, or the stored "COM".
    QString comPortName() const;

    // Send primitives; callable on the UI thread and on the CfgThread.
    void SendByte(uint8_t byte);
    void SendBytes(const uint8_t *data, int count);
    void SendBytes(const QByteArray &bytes) { SendBytes(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size())); }
    void WaitMs(int ms);
    uint32_t TickCount(); // the millisecond clock that TimeElapsed compares with
    bool TimeElapsed(uint32_t start, uint32_t ms);

    // ---- Transfer threads.
    int TransferThreads = 0;
    QPointer<BootThread> BootThreadRef;
    QPointer<CfgThread> CfgThreadRef;
    void RunBootThread();
    void RunCfgThread();
    // Shows the progress window at 0 of maximum, painted before the caller
    // goes on: a write that follows keeps the event loop away until it ends.
    void showProgressWindow(int maximum);
    // A configuration coming in: received of total bytes. Once the read has
    // lasted kReadProgressDelayMs, a bar in the status bar shows how far it
    // is; total reached (or 0) ends it.
    void showReadProgress(int received, int total);
    static constexpr int kReadProgressDelayMs = 500;
    QProgressBar *ReadProgress = nullptr;
    void FirmwareStep() override;
    void ConfigSendStep() override;
    // "Update", "Read Device", "Write Device" and their tool buttons; a
    // configurator disables them before RunCfgThread, the thread's end enables them.
    void setTransferCommandsEnabled(bool enabled);

    // ---- Files.
    // "MyConfig" beside the program's data, or in the user's documents when
    // that cannot be written (created if missing).
    static QString configFolder();
    // Writes the configuration; asks for a name when askName or there is none yet.
    bool saveConfiguration(bool askName);
    // "&Open" once the file is chosen: read into FileBuffer and handed to
    // the active configurator, after asking about its unsaved edits.
    void openConfigurationFile(const QString &path);
    // An entry of "Recent Files": opened as "&Open" does; a file that is
    // gone is dropped from the list, with a note in the status bar.
    void openRecentFile(const QString &path);
    // The current file's name as the captions show it ("untitled" for none).
    QString documentName() const;
    // The name Save As proposes while the configuration is untitled: the
    // model and today's date ("Stork 2026-12-16.ncfg").
    QString proposedFileName() const;

    // ---- Language (TMainFormLanguage.cpp).
    // The main window and the program's own texts.
    void TranslateMainWindow(const QString &fileName = QStringLiteral("Main.lng"));
    void TranslateWindow(QWidget *window, const QString &fileName);
    // Settings, About and the progress window, each from its own file.
    void translateDialogs();
    // A language was chosen: every window open now is translated again
    // (captions, never values).
    void translateOpenWindows();

public slots:
    void ReadDevice1Click();
    void CompareWithFile1Execute();
    void CompareWithDevice1Click();
    void ToolButton13Click(); // write
    void Update1Click();
    void ToolButton14Click(); // report
    void Setup1Click();
    void ToolButton10Click(); // connect
    void ToolButton11Click(); // disconnect
    void Clear1Click();
    void RichEdit1KeyPress(const QString &text);
    void Timer1Timer();
    void FileOpen1Execute();
    void FileSave1Execute();
    void FileSaveAs1Execute();
    void FileExit1Execute();
    void HelpAbout1Execute();

signals:
    // A configurator window was created (after its start-up routine).
    void configuratorOpened(QWidget *window);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Configurator windows: closing one ends a configuration send first,
    // since its sending step may be running on the CfgThread.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // TransferHost
    QObject *uiContext() override { return this; }
    void showTransferMessage(const QString &text) override;
    void advanceTransferProgress(int value) override;

private:
    // The texts of the main window that are program texts (tool tips of the
    // tool bar, the status panels), in the language in use.
    void showProgramTexts();
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void buildDevicesMenu();
    void buildCompareActions(QMenu *file);
    // The window as the user left it (geometry, log pane splitter), or a
    // large share of the screen the first time (TMainFormPlacement.cpp).
    void placeWindow();
    void storePlacement();
    // The hint shown while no configurator is open.
    void buildStartHint();
    void updateStartHint();
    void followEmptyArea(QObject *watched, QEvent *event);
    // Read Device, and Compare with Device, which reads without changing the window.
    void readDevice(ConfiguratorInterface::ReadTarget target);
    void attachPort();
    void deviceRemovalPending();
    void reportSendError(const QString &text);
    void stopTransferThreads();
    // The commands the active configurator does not offer are disabled,
    // with the reason as their tool tip and status tip.
    void updateCommandAvailability();
    // Their usual tips back, before the texts are translated again.
    void restoreUsualTips();
    void transferThreadEnded(bool cfgThread);
    ConfiguratorInterface *configuratorOf(QMdiSubWindow *window) const;
    void tickDevicesItem(Model model);
    // Unsaved edits: "Save changes to …?" before they are lost; false when
    // the installer cancels (or the save did not happen).
    bool confirmUnsavedChanges(QMdiSubWindow *window);
    bool confirmClosingConfigurators();
    // The file name and unsaved mark in the captions of the active configurator.
    void updateDocumentTitle();
    void buildRecentFilesMenu(QMenu *fileMenu);
    void rebuildRecentFilesMenu();
    QString fileDialogFolder() const;

    QMdiArea *mdiArea_ = nullptr;
    TForm2 *settingsDialog_ = nullptr;
    QString portOverride_;
    QSplitter *splitter_ = nullptr;
    std::array<QLabel *, 4> panels_{};
    std::array<QPointer<QWidget>, 7> configurators_{};
    std::array<QAction *, 7> deviceActions_{};
    ReceivePipeline pipeline_;
    DevicePort *comPort_ = nullptr;
    LineTransport *transportOverride_ = nullptr;
    bool transferCommandsEnabled_ = true;
    bool sendErrorShown_ = false; // one box per closed-port episode, not one per byte
    // When the line was last seen with nothing waiting, and that time as it
    // stood before the bytes now queued in the ring were read: the earliest
    // they can have arrived, whenever they are handled.
    uint32_t lineSeenEmptyAt_ = 0;
    std::optional<uint32_t> queuedHeardNotBefore_;
    void deliverReceived(uint8_t byte);
    void receivedDelivered();
    QString lastFileFolder_;
    bool unsavedChangesAnswered_ = false; // the question came before the windows close
    QElapsedTimer readSince_;             // the read under way started then
};

// The one main window (null while none exists).
TMainForm *MainForm();

} // namespace aviary
