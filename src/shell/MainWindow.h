#pragma once
// The main window: the MDI frame, its menus, tool bar, log pane and status
// bar, the serial port, the receive pipeline, the shared exchange state and
// file buffer, and the forwarding of every command and received byte to the
// configurator that is the active MDI child. There is one instance, reached
// through mainWindow().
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
class AboutBox;
class ProgressWindow;
class SettingsDialog;

class MainWindow : public QMainWindow, public TransferHost
{
    Q_OBJECT

public:
    // Builds the window; its companion windows (about box, progress window,
    // settings dialog) wait until they are first wanted. The serial port stays closed.
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // ---- Companion windows, each built and translated the first time it is
    // asked for, then kept until the end.
    AboutBox *aboutBox();
    // Shown (never modally) while a configuration is sent.
    ProgressWindow *progressWindow();
    // Hides the progress window, if it was ever built.
    void hideProgressWindow();
    // The "Settings" dialog, built (listing the serial ports) and translated
    // the first time it is asked for.
    SettingsDialog *settingsDialog();

    // ---- Controls (object names as the language files know them).
    QMdiArea *mdiArea() const { return mdiArea_; }
    LogPane *logPane() const { return logPane_; }
    QToolBar *toolBar() const { return toolBar_; }
    // Closes the port after an exchange, 100 ms, off at start.
    QTimer *portCloseTimer() const { return portCloseTimer_; }
    QMenu *devicesMenu() const { return devicesMenu_; }
    // File → "Recent Files", most recent first.
    QMenu *recentFilesMenu() const { return recentFilesMenu_; }
    // In the empty MDI area: what to do first.
    QLabel *startHint() const { return startHint_; }
    // Commands of the menus and the tool bar (their object names are the
    // language files': FileOpen1, ToolButton13, ...).
    QAction *newFileAction() const { return newFileAction_; }
    QAction *openFileAction() const { return openFileAction_; }
    QAction *closeFileAction() const { return closeFileAction_; }
    QAction *saveFileAction() const { return saveFileAction_; }
    QAction *saveFileAsAction() const { return saveFileAsAction_; }
    QAction *readDeviceAction() const { return readDeviceAction_; }
    QAction *readDeviceShortcut() const { return readDeviceShortcut_; } // reachable by its shortcut only
    QAction *writeDeviceAction() const { return writeDeviceAction_; }
    QAction *exitAction() const { return exitAction_; }
    QAction *settingsAction() const { return settingsAction_; }
    QAction *updateFirmwareAction() const { return updateFirmwareAction_; }
    QAction *aboutAction() const { return aboutAction_; }
    QAction *clearLogAction() const { return clearLogAction_; }
    QAction *connectButton() const { return connectButton_; }
    QAction *disconnectButton() const { return disconnectButton_; }
    QAction *readDeviceButton() const { return readDeviceButton_; }
    QAction *writeDeviceButton() const { return writeDeviceButton_; }
    QAction *reportButton() const { return reportButton_; }
    QAction *toolBarSeparator() const { return toolBarSeparator_; }
    // File → "Compare with File…" and "Compare with Device" (MainWindowCompare.cpp).
    QAction *compareWithFileAction() const { return compareWithFileAction_; }
    QAction *compareWithDeviceAction() const { return compareWithDeviceAction_; }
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
    ExchangeState &exchangeState() { return exchangeState_; }
    static constexpr int kFileBufferSize = 16384; // at least the 12292 of the largest file form
    QByteArray &fileBuffer() { return fileBuffer_; }
    // "1" when there is none.
    const QString &currentFileName() const { return currentFileName_; }
    void setCurrentFileName(const QString &name) { currentFileName_ = name; }
    // Received bytes are being handed on: the port-closing tick waits.
    bool handlingReceived() const { return handlingReceived_; }
    void setHandlingReceived(bool handling) { handlingReceived_ = handling; }
    // The languages of the main window's language file, and the one in use.
    const QStringList &languageNames() const { return languageNames_; }
    const QString &currentLanguage() const { return currentLanguage_; }
    void setLanguages(const QStringList &names, const QString &current)
    {
        languageNames_ = names;
        currentLanguage_ = current;
    }

    // ---- Configurators.
    // The window last created for a model (LarkWindow, FinchWindow, ...).
    QPointer<QWidget> &configuratorRef(Model model);
    // The active MDI child's configurator, or null.
    ConfiguratorInterface *activeConfigurator() const;
    // The Devices item of model: closes every configurator, opens this one.
    // Returns the new window, or null when the model has none registered.
    QWidget *openConfigurator(Model model);
    void closeAllConfigurators();
    // Every Devices item unticked and enabled (those with a configurator).
    void resetDevicesMenu();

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
    void onUsbReceived(const uint8_t *data, int8_t length);
    // The USB link, created and started with the window: its notices go to
    // the log pane, its input reports to onUsbReceived.
    HidLink *usbLink() const { return usbLink_; }
    // Replaces the USB link by one on backend (tests use a fake).
    void useHidBackend(HidBackend &backend);
    // The serial receive notification; count = bytes waiting on the port.
    void onSerialReceived(int count);
    // The same notification with given bytes (what onSerialReceived does after reading).
    void serialNotification(const QByteArray &bytes);
    const ReceivePipeline &pipeline() const { return pipeline_; }
    QString LogText() const { return pipeline_.mirror.LogText; }
    int LogLength() const { return pipeline_.mirror.LogLength(); }

    // ---- Serial line.
    DevicePort &devicePort() { return *comPort_; }
    // Where the send primitives write: the serial port, unless a test installs another.
    LineTransport &transport();
    void setTransport(LineTransport *transport);
    // Opens name and reports it in the log and status bar; false (after a
    // message box with the system's text) when it cannot be opened.
    bool openPort(const QString &name);
    // The port switch, stored as "COM enable": on opens the port in use
    // (false, after a message box, when it cannot be opened), off closes it.
    bool portOn();
    void portOff();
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
    int transferThreads() const { return transferThreads_; }
    QPointer<BootThread> bootThread() const { return bootThread_; }
    QPointer<CfgThread> cfgThread() const { return cfgThread_; }
    void runBootThread();
    void runCfgThread();
    // Shows the progress window at 0 of maximum, painted before the caller
    // goes on: a write that follows keeps the event loop away until it ends.
    void showProgressWindow(int maximum);
    // A configuration coming in: received of total bytes. Once the read has
    // lasted kReadProgressDelayMs, a bar in the status bar shows how far it
    // is; total reached (or 0) ends it.
    void showReadProgress(int received, int total);
    static constexpr int kReadProgressDelayMs = 500;
    QProgressBar *readProgressBar() const { return readProgressBar_; }
    void FirmwareStep() override;
    void ConfigSendStep() override;
    // "Update", "Read Device", "Write Device" and their tool buttons; a
    // configurator disables them before runCfgThread, the thread's end enables them.
    void setTransferCommandsEnabled(bool enabled);

    // ---- Files.
    // "MyConfig" beside the program's data, or in the user's documents when
    // that cannot be written (created if missing).
    static QString configFolder();
    // Writes the configuration; asks for a name when askName or there is none yet.
    bool saveConfiguration(bool askName);
    // "&Open" once the file is chosen: read into the file buffer and handed to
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

    // ---- Language (MainWindowLanguage.cpp).
    // The main window and the program's own texts.
    void translateMainWindow(const QString &fileName = QStringLiteral("Main.lng"));
    void translateWindowFrom(QWidget *window, const QString &fileName);
    // Settings, About and the progress window, each from its own file.
    void translateDialogs();
    // A language was chosen: every window open now is translated again
    // (captions, never values).
    void translateOpenWindows();

public slots:
    void readDevice();
    void compareWithFile();
    void compareWithDevice();
    void writeDevice(); // write
    void updateFirmware();
    void printReport(); // report
    void openSettings();
    void connectPort(); // connect
    void disconnectPort(); // disconnect
    void clearLog();
    void sendTypedText(const QString &text);
    void onPortCloseTick();
    void openFile();
    void saveFile();
    void saveFileAs();
    void exitProgram();
    void showAbout();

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
    // large share of the screen the first time (MainWindowPlacement.cpp).
    void placeWindow();
    void storePlacement();
    // The hint shown while no configurator is open.
    void buildStartHint();
    void updateStartHint();
    void followEmptyArea(QObject *watched, QEvent *event);
    // Read Device, and Compare with Device, which reads without changing the window.
    void startRead(ConfiguratorInterface::ReadTarget target);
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
    QAction *newFileAction_ = nullptr, *openFileAction_ = nullptr, *closeFileAction_ = nullptr,
            *saveFileAction_ = nullptr, *saveFileAsAction_ = nullptr, *readDeviceAction_ = nullptr,
            *readDeviceShortcut_ = nullptr, *writeDeviceAction_ = nullptr, *exitAction_ = nullptr,
            *settingsAction_ = nullptr, *updateFirmwareAction_ = nullptr, *aboutAction_ = nullptr,
            *clearLogAction_ = nullptr;
    QAction *connectButton_ = nullptr, *disconnectButton_ = nullptr, *readDeviceButton_ = nullptr,
            *writeDeviceButton_ = nullptr, *reportButton_ = nullptr, *toolBarSeparator_ = nullptr;
    QAction *compareWithFileAction_ = nullptr, *compareWithDeviceAction_ = nullptr;
    LogPane *logPane_ = nullptr;
    QToolBar *toolBar_ = nullptr;
    QTimer *portCloseTimer_ = nullptr;
    QMenu *devicesMenu_ = nullptr;
    QMenu *recentFilesMenu_ = nullptr;
    QLabel *startHint_ = nullptr;
    QProgressBar *readProgressBar_ = nullptr;
    ExchangeState exchangeState_;
    QByteArray fileBuffer_;
    QString currentFileName_;
    bool handlingReceived_ = false;
    // Set while only window-system events run (showProgressWindow): no byte
    // reaches a handler and no transfer step runs meanwhile.
    bool paintingOnly_ = false;
    QStringList languageNames_;
    QString currentLanguage_;
    HidLink *usbLink_ = nullptr;
    int transferThreads_ = 0;
    QPointer<BootThread> bootThread_;
    QPointer<CfgThread> cfgThread_;
    AboutBox *aboutBox_ = nullptr;
    ProgressWindow *progressWindow_ = nullptr;
    SettingsDialog *settingsDialog_ = nullptr;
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
MainWindow *mainWindow();

} // namespace aviary
