/*
 * Builds and runs the main window: an MDI area with one configurator window at a time above the
 * log pane, plus menus, tool bar, status panels and the serial port. Commands reach the active
 * configurator through ConfiguratorInterface after an offers() check; device commands open the
 * port first. Bytes from the port or the USB link pass into the receive pipeline, which writes the
 * log pane and hands each byte to the configurator's handler. Transfer threads call back into the
 * send, wait and step functions and switch the port off when they end.
 */
#include "MainWindow.h"

#include "AtomicFile.h"
#include "ConfigFile.h"
#include "DataDir.h"

#include "BootThread.h"
#include "CfgThread.h"
#include "ConfiguratorRegistry.h"
#include "DevicePort.h"
#include "HidLink.h"
#include "LogPane.h"
#include "ModalUi.h"
#include "PortComboBox.h"
#include "ProgramText.h"
#include "QtModalUi.h"
#include "RecentFiles.h"
#include "RecentNetworkPorts.h"
#include "Settings.h"
#include "AboutBox.h"
#include "ProgressWindow.h"
#include "SettingsDialog.h"
#include "UiHandOver.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace aviary {

namespace {

// The one live main window, set by the constructor and cleared by the destructor; mainWindow()
// returns it, or null outside that span.
MainWindow *theMainWindow = nullptr;

const ProgramText kConfigFilter("ConfigurationFilesFilter", "Configuration files (*.ncfg)");
const QString kConfigSuffix = QStringLiteral("ncfg");
const ProgramText kConnected("Connected", "Connected");
const ProgramText kDisconnected("Disconnected", "Disconnected");
const ProgramText kPortIsOpened("PortIsOpened", "%1 is opened");
const ProgramText kPortIsAlreadyOpened("PortIsAlreadyOpened", "%1 is allready opened");
const ProgramText kPortIsClosed("PortIsClosed", "%1 is closed");
const ProgramText kNoPortChosen("NoPortChosen", "No serial port is chosen. Choose one in Settings.");
const ProgramText kCannotOpen("CannotOpen", "Cannot open %1: %2");
const ProgramText kCannotRead("CannotRead", "Cannot read %1: %2");
const ProgramText kCannotSave("CannotSaveConfiguration", "Cannot save %1: %2\nThe file was not changed.");
const ProgramText kWrongUsbPacket("WrongUsbPacket", "Wrong USB packet");
const ProgramText kWrongConfigurationData("WrongConfigurationData", "Wrong configuration data");
const ProgramText kSaveOverwrite("SaveOverwrite", "Save owerwrite?");
const ProgramText kOpenCaption("OpenCaption", "Open");
const ProgramText kSaveAsCaption("SaveAsCaption", "Save As");
const ProgramText kToolBarTitle("ToolBarTitle", "Tools");
const ProgramText kConnectCommand("ConnectCommand", "Connect");
const ProgramText kConnectHint("ConnectHint", "connect");
const ProgramText kDisconnectCommand("DisconnectCommand", "Disconnect");
const ProgramText kDisconnectHint("DisconnectHint", "disconnect");
const ProgramText kReceiveConfigHint("ReceiveConfigHint", "receive config");
const ProgramText kSendConfigHint("SendConfigHint", "send config");
const ProgramText kReportCommand("ReportCommand", "Report");
const ProgramText kReportHint("ReportHint", "Generate configuration report");
const ProgramText kNotOffered("CommandNotOffered", "The %1 window does not offer this command");

// What a command's tool tip and status tip say while it is available.
const char kUsualToolTip[] = "usualToolTip";
const char kUsualStatusTip[] = "usualStatusTip";

// Whether an action's tool tip was set, rather than made of its text (which
// QAction does by dropping the "&" and a trailing ellipsis).
bool hasOwnToolTip(const QAction *action)
{
    // First compares the tip with the text minus ampersands, then with trailing dots or ellipses
    // chopped and spaces trimmed. E.g. text "Save &As..." gives "Save As", so a tip "Save As"
    // counts as made, while "Save a copy" counts as set.
    QString made = action->text();
    made.remove(QLatin1Char('&'));
    const QString tip = action->toolTip();
    if (tip == made)
        return false;
    while (made.endsWith(QLatin1Char('.')) || made.endsWith(QChar(0x2026)))
        made.chop(1);
    return tip != made.trimmed();
}
// Bytes written per save: this length for Osprey and the length below for every other model.
constexpr int kOspreyFileSize = 12292;
constexpr int kFileSize = 8192;

// The per-model arrays of actions and windows are indexed by the enum's value.
int modelIndex(Model model)
{
    return int(model);
}

} // namespace

MainWindow *mainWindow()
{
    return theMainWindow;
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , fileBuffer_(kFileBufferSize, '\0')
{
    // Set before the rest of construction, so mainWindow() already returns this window while it
    // runs.
    theMainWindow = this;
    QtModalUi::install();

    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Aviary"));

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("MDIClient"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Activating another child re-evaluates which commands it offers and what the title shows.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &MainWindow::updateCommandAvailability);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &MainWindow::updateDocumentTitle);

    logPane_ = new LogPane(this);
    connect(logPane_, &LogPane::keyTyped, this, &MainWindow::sendTypedText);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->addWidget(mdiArea_);
    splitter_->addWidget(logPane_);
    // The MDI area takes the extra height when the window grows; the log pane keeps its size, and
    // neither pane can be collapsed.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setChildrenCollapsible(false);
    setCentralWidget(splitter_);

    portCloseTimer_ = new QTimer(this);
    portCloseTimer_->setObjectName(QStringLiteral("Timer1"));
    // Each 100 ms tick switches the port off, unless a receive notification is being handled
    // (onPortCloseTick).
    portCloseTimer_->setInterval(100);
    connect(portCloseTimer_, &QTimer::timeout, this, &MainWindow::onPortCloseTick);

    buildActions();
    buildMenus();
    buildToolBar();
    buildStatusBar();

    buildStartHint();
    placeWindow();

    // The pipeline is given pointers into exchangeState_, a member that lives as long as this
    // window.
    pipeline_.setFlags(&exchangeState_.FirmwareLoaded, &exchangeState_.ReceivingImage);

    comPort_ = new DevicePort(this);
    comPort_->setObjectName(QStringLiteral("ComPort1"));
    // Each readyRead takes every byte available and passes it to serialNotification.
    connect(comPort_, &DevicePort::readyRead, this, [this] { onSerialReceived(int(comPort_->bytesAvailable())); });
    // A vanished device closes the port and tells the active configurator, see
    // deviceRemovalPending.
    connect(comPort_, &DevicePort::vanished, this, &MainWindow::deviceRemovalPending);
    attachPort();

    // Construction in the order the rest of the program relies on.
    setStatusText(2, kDisconnected);
    // The name "1" marks a configuration not yet saved to a file; saveConfiguration asks for a
    // name while it stands.
    currentFileName_ = QStringLiteral("1");
    useHidBackend(HidBackend::system());
    languageNames_.clear();
    translateMainWindow(QStringLiteral("Main.lng"));
}

MainWindow::~MainWindow()
{
    // The threads send through the transport, so they are stopped before the port closes.
    stopTransferThreads();
    comPort_->close();
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

// ---------------------------------------------------------------- building

void MainWindow::buildActions()
{
    QStyle *st = style();
    auto action = [this](const char *name, const QString &text) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // The theme icon is used where the theme has one, otherwise the style's standard pixmap.
    auto icon = [st](const char *theme, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QString::fromLatin1(theme), st->standardIcon(fallback));
    };

    newFileAction_ = action("FileNew1", QStringLiteral("&New"));
    newFileAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));

    openFileAction_ = action("FileOpen1", QStringLiteral("&Open"));
    openFileAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    openFileAction_->setIcon(icon("document-open", QStyle::SP_DialogOpenButton));
    openFileAction_->setStatusTip(QStringLiteral("Open"));
    connect(openFileAction_, &QAction::triggered, this, &MainWindow::openFile);

    closeFileAction_ = action("FileClose1", QStringLiteral("&Close"));
    closeFileAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(closeFileAction_, &QAction::triggered, this, [this] {
        if (QMdiSubWindow *sub = mdiArea_->currentSubWindow())
            sub->close();
    });

    saveFileAction_ = action("FileSave1", QStringLiteral("&Save"));
    saveFileAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveFileAction_->setIcon(icon("document-save", QStyle::SP_DialogSaveButton));
    saveFileAction_->setStatusTip(QStringLiteral("Save"));
    connect(saveFileAction_, &QAction::triggered, this, &MainWindow::saveFile);

    saveFileAsAction_ = action("FileSaveAs1", QStringLiteral("Save &As..."));
    saveFileAsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(saveFileAsAction_, &QAction::triggered, this, &MainWindow::saveFileAs);

    readDeviceAction_ = action("ReadDevice1", QStringLiteral("Read Device"));
    connect(readDeviceAction_, &QAction::triggered, this, &MainWindow::readDevice);
    // A second Read Device action with its own object name; buildMenus adds it to the window
    // rather than to a menu.
    readDeviceShortcut_ = action("ReadDevice_1", QStringLiteral("Read Device"));
    connect(readDeviceShortcut_, &QAction::triggered, this, &MainWindow::readDevice);

    writeDeviceAction_ = action("WriteDevice1", QStringLiteral("Write Device"));
    connect(writeDeviceAction_, &QAction::triggered, this, &MainWindow::writeDevice);

    exitAction_ = action("FileExit1", QStringLiteral("E&xit"));
    exitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    exitAction_->setMenuRole(QAction::QuitRole);
    connect(exitAction_, &QAction::triggered, this, &MainWindow::exitProgram);

    settingsAction_ = action("Setup1", QStringLiteral("Settings"));
    connect(settingsAction_, &QAction::triggered, this, &MainWindow::openSettings);

    updateFirmwareAction_ = action("Update1", QStringLiteral("Update"));
    connect(updateFirmwareAction_, &QAction::triggered, this, &MainWindow::updateFirmware);

    aboutAction_ = action("HelpAbout1", QStringLiteral("&About..."));
    aboutAction_->setMenuRole(QAction::AboutRole);
    connect(aboutAction_, &QAction::triggered, this, &MainWindow::showAbout);

    // Their texts and hints: showProgramTexts().
    connectButton_ = action("ToolButton10", QString());
    connectButton_->setIcon(icon("network-connect", QStyle::SP_MediaPlay));
    connect(connectButton_, &QAction::triggered, this, &MainWindow::connectPort);

    disconnectButton_ = action("ToolButton11", QString());
    disconnectButton_->setIcon(icon("network-disconnect", QStyle::SP_MediaStop));
    connect(disconnectButton_, &QAction::triggered, this, &MainWindow::disconnectPort);

    readDeviceButton_ = action("ToolButton12", QString());
    readDeviceButton_->setIcon(icon("go-down", QStyle::SP_ArrowDown));
    connect(readDeviceButton_, &QAction::triggered, this, &MainWindow::readDevice);

    writeDeviceButton_ = action("ToolButton13", QString());
    writeDeviceButton_->setIcon(icon("go-up", QStyle::SP_ArrowUp));
    connect(writeDeviceButton_, &QAction::triggered, this, &MainWindow::writeDevice);

    // A separator held as an action, so it is enabled and disabled with the transfer commands.
    toolBarSeparator_ = action("ToolButton9", QString());
    toolBarSeparator_->setSeparator(true);

    reportButton_ = action("ToolButton14", QString());
    reportButton_->setIcon(icon("document-print-preview", QStyle::SP_FileDialogDetailedView));
    connect(reportButton_, &QAction::triggered, this, &MainWindow::printReport);

    clearLogAction_ = action("Clear1", QStringLiteral("Clear"));
    connect(clearLogAction_, &QAction::triggered, this, &MainWindow::clearLog);
}

void MainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    file->addAction(openFileAction_);
    file->addAction(closeFileAction_);
    file->addAction(saveFileAction_);
    file->addAction(saveFileAsAction_);
    buildRecentFilesMenu(file);
    file->addSeparator();
    file->addAction(readDeviceAction_);
    file->addAction(writeDeviceAction_);
    buildCompareActions(file);
    file->addSeparator();
    file->addAction(exitAction_);

    bar->addAction(settingsAction_);

    devicesMenu_ = bar->addMenu(QStringLiteral("Devices"));
    devicesMenu_->setObjectName(QStringLiteral("Devices1"));
    buildDevicesMenu();

    bar->addAction(updateFirmwareAction_);

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    help->addAction(aboutAction_);

    // Reachable by its shortcut only, as in the action list.
    addAction(readDeviceShortcut_);

    // The log pane's context menu: Clear from this window, then the pane's own Copy and Save Log
    // actions.
    auto *popup = new QMenu(logPane_);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    popup->addAction(clearLogAction_);
    popup->addSeparator();
    popup->addAction(logPane_->copyLogAction());
    popup->addAction(logPane_->saveLogAction());
    logPane_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(logPane_, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &pos) { popup->exec(logPane_->mapToGlobal(pos)); });
}

void MainWindow::buildDevicesMenu()
{
    int count = 0;
    const DeviceMenuItem *items = deviceMenuItems(&count);
    for (int i = 0; i < count; ++i) {
        const DeviceMenuItem &item = items[i];
        auto *a = new QAction(QString::fromLatin1(item.caption), this);
        a->setObjectName(QString::fromLatin1(item.objectName));
        a->setCheckable(true);
        a->setVisible(!item.hidden);
        const Model model = item.model;
        // Each item opens its own model's configurator; the model is captured by value.
        connect(a, &QAction::triggered, this, [this, model] { openConfigurator(model); });
        devicesMenu_->addAction(a);
        // Stored by model index so that resetDevicesMenu and tickDevicesItem find each item.
        deviceActions_[modelIndex(model)] = a;
    }
    // Items start unchecked and enabled only for models with a registered entry.
    resetDevicesMenu();
}

void MainWindow::buildToolBar()
{
    toolBar_ = addToolBar(kToolBarTitle.text());
    toolBar_->setObjectName(QStringLiteral("ToolBar2"));
    toolBar_->setMovable(false);
    toolBar_->setIconSize(QSize(22, 22));

    auto add = [this](QAction *a, const char *buttonName) {
        toolBar_->addAction(a);
        // The tool button widget gets its own object name as well as the action.
        if (QWidget *w = toolBar_->widgetForAction(a))
            w->setObjectName(QString::fromLatin1(buttonName));
    };
    add(openFileAction_, "ToolButton1");
    add(saveFileAction_, "ToolButton2");
    toolBar_->addSeparator();
    toolBar_->addSeparator();
    add(connectButton_, "ToolButton10");
    add(disconnectButton_, "ToolButton11");
    toolBar_->addSeparator();
    add(readDeviceButton_, "ToolButton12");
    add(writeDeviceButton_, "ToolButton13");
    toolBar_->addAction(toolBarSeparator_);
    add(reportButton_, "ToolButton14");
}

void MainWindow::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    // Panel 0 is the status bar's own message area, where hints appear.
    const int widths[4] = {300, 40, 80, 50};
    // Index 0 of both arrays is the message area, which is not built here; the loop starts at 1.
    const Qt::Alignment align[4] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft};
    for (int i = 1; i < 4; ++i) {
        auto *label = new QLabel(bar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setMinimumWidth(widths[i]);
        label->setAlignment(align[i] | Qt::AlignVCenter);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addPermanentWidget(label);
        panels_[i] = label;
    }
    readProgressBar_ = new QProgressBar(bar);
    readProgressBar_->setObjectName(QStringLiteral("ReadProgress"));
    readProgressBar_->setMaximumWidth(160);
    readProgressBar_->setMaximumHeight(bar->fontMetrics().height() + 4);
    readProgressBar_->hide();
    bar->insertPermanentWidget(0, readProgressBar_); // a hint in the message area would hide a plain widget
}

void MainWindow::attachPort()
{
    LineTransport &t = transport();
    // Progress can be reported from a transfer thread. It is then queued to the UI thread, and run
    // at once when already there, because the progress window is a widget.
    t.setProgressCallback([this](int n) {
        if (QThread::currentThread() == thread())
            progressWindow()->advance(n);
        else
            QMetaObject::invokeMethod(this, [this, n] { progressWindow()->advance(n); }, Qt::QueuedConnection);
    });
    // Errors follow the same thread rule before reaching reportSendError.
    t.setErrorCallback([this](const QString &text) {
        if (QThread::currentThread() == thread())
            reportSendError(text);
        else
            QMetaObject::invokeMethod(this, [this, text] { reportSendError(text); }, Qt::QueuedConnection);
    });
}

// ---------------------------------------------------------------- status and log

void MainWindow::setStatusText(int panel, const QString &text)
{
    // Panel 0 is the transient message, 1 to 3 are the labels, and any other index is ignored.
    if (panel == 0)
        statusBar()->showMessage(text);
    else if (panel > 0 && panel < 4)
        panels_[panel]->setText(text);
}

QString MainWindow::statusText(int panel) const
{
    if (panel == 0)
        return statusBar()->currentMessage();
    if (panel > 0 && panel < 4)
        return panels_[panel]->text();
    return {};
}

void MainWindow::addLogLine(const QString &line)
{
    logPane_->addLine(line);
}

// ---------------------------------------------------------------- configurators

QAction *MainWindow::deviceAction(Model model) const
{
    return deviceActions_[modelIndex(model)];
}

QPointer<QWidget> &MainWindow::configuratorRef(Model model)
{
    return configurators_[modelIndex(model)];
}

ConfiguratorInterface *MainWindow::configuratorOf(QMdiSubWindow *window) const
{
    if (!window)
        return nullptr;
    // A configurator may be the sub-window itself or the widget inside it; both casts are tried.
    if (auto *c = dynamic_cast<ConfiguratorInterface *>(window))
        return c;
    return dynamic_cast<ConfiguratorInterface *>(window->widget());
}

ConfiguratorInterface *MainWindow::activeConfigurator() const
{
    // The current child, even while another application has the focus.
    return configuratorOf(mdiArea_->currentSubWindow());
}

void MainWindow::closeAllConfigurators()
{
    const auto windows = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    // Closes the newest window first. Each close passes through eventFilter, which keeps the
    // window open if its unsaved-changes question is declined.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        (*it)->close();
}

void MainWindow::resetDevicesMenu()
{
    for (Model model : kAllModels) {
        QAction *a = deviceAction(model);
        if (!a)
            continue;
        a->setChecked(false);
        // Models without a configurator yet stay disabled.
        a->setEnabled(ConfiguratorRegistry::find(model).has_value());
    }
}

void MainWindow::tickDevicesItem(Model model)
{
    resetDevicesMenu();
    if (QAction *a = deviceAction(model)) {
        // The open model's item is checked and disabled, so choosing it again does nothing.
        a->setChecked(true);
        a->setEnabled(false);
    }
}

QWidget *MainWindow::openConfigurator(Model model)
{
    const std::optional<ConfiguratorEntry> entry = ConfiguratorRegistry::find(model);
    // A model with no entry or no create function opens nothing, and the menu reset clears the
    // tick that the click just set.
    if (!entry || !entry->create) {
        resetDevicesMenu();
        return nullptr;
    }
    if (!confirmClosingConfigurators()) {
        // The open model keeps its tick; the item just chosen loses its own.
        if (ConfiguratorInterface *open = activeConfigurator())
            tickDevicesItem(open->model());
        return nullptr;
    }
    {
        // While set, eventFilter does not ask about each window again; the rollback restores the
        // old value when the block ends.
        const QScopedValueRollback answered(unsavedChangesAnswered_, true);
        closeAllConfigurators();
    }
    setStatusText(3, QString()); // the version of the last configurator's device

    QWidget *window = entry->create();
    if (!window)
        return nullptr;
    // A window that is itself a QMdiSubWindow is added as it is; a plain widget is given a frame
    // by addSubWindow.
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(window);
    if (sub)
        mdiArea_->addSubWindow(sub);
    else
        sub = mdiArea_->addSubWindow(window);
    // Closing deletes the frame and, with it, the window, so the QPointer in configurators_ turns
    // null.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The frame's filter asks about unsaved changes on close; the content's filter follows its
    // modified mark into the title.
    sub->installEventFilter(this);
    if (QWidget *content = sub->widget())
        content->installEventFilter(this); // its windowModified
    configuratorRef(model) = window;

    tickDevicesItem(model);
    sub->show();
    mdiArea_->setActiveSubWindow(sub);

    // Translated with its own texts first, then filled with the default
    // configuration: the translator's files never hold a configuration's values.
    const QString languageFile = QString::fromLatin1(deviceMenuItem(model).languageFile);
    if (!languageFile.isEmpty())
        translateWindowFrom(window, languageFile);
    // The registry's start-up runs first, then the configurator's own startUp, which loads the
    // default configuration.
    if (entry->startUp)
        entry->startUp(window);
    if (ConfiguratorInterface *c = configuratorOf(sub))
        c->startUp();
    updateDocumentTitle();
    emit configuratorOpened(window);
    return window;
}

// ---------------------------------------------------------------- receive pipeline

void MainWindow::deliverReceived(uint8_t byte)
{
    // Before each byte, the handler gets the earliest time its data could have been heard: when
    // the line was last seen empty before the batch arrived.
    exchangeState_.HeardNotBeforeMs = queuedHeardNotBefore_;
    if (ConfiguratorInterface *c = activeConfigurator())
        c->ReceiveByte(byte);
}

void MainWindow::receivedDelivered()
{
    // Only a drained pipeline drops the timestamps, so bytes still queued keep theirs.
    if (pipeline_.RxHasData())
        return;
    queuedHeardNotBefore_.reset();
    exchangeState_.HeardNotBeforeMs.reset();
}

void MainWindow::DispatchReceived()
{
    if (paintingOnly_)
        return; // the bytes stay queued for the next dispatch
    // A transfer thread's pass looks at the line: nothing waiting means
    // whatever comes next arrives after now.
    if (comPort_->isOpen() && comPort_->bytesWaiting() == 0)
        lineSeenEmptyAt_ = transport().nowMs();
    pipeline_.DispatchReceived([this](uint8_t byte) { deliverReceived(byte); });
    receivedDelivered();
}

void MainWindow::serialNotification(const QByteArray &bytes)
{
    // Restored, not cleared: a notification can run inside another one's
    // nested event loop (a message box shown by a byte handler).
    const bool outer = handlingReceived_;
    handlingReceived_ = true;
    // A batch that starts with an empty queue takes the time the line was last seen empty as its
    // earliest arrival.
    if (!pipeline_.RxHasData())
        queuedHeardNotBefore_ = lineSeenEmptyAt_;
    if (comPort_->bytesWaiting() == 0) // everything waiting has been read
        lineSeenEmptyAt_ = transport().nowMs();
    // The pipeline logs the bytes in the pane and delivers each to the active configurator.
    pipeline_.serialNotification(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()), *logPane_,
                                 [this](uint8_t byte) { deliverReceived(byte); });
    receivedDelivered();
    handlingReceived_ = outer;
}

void MainWindow::onSerialReceived(int count)
{
    // A zero or negative count reads nothing.
    if (count <= 0)
        return;
    serialNotification(comPort_->read(count));
}

void MainWindow::LogReceived(const uint8_t *data, int count)
{
    pipeline_.LogReceived(data, count, *logPane_);
}

void MainWindow::onUsbReceived(const uint8_t *data, int8_t length)
{
    // A length outside 0 to 63 is logged as a wrong packet and its data dropped.
    constexpr int kMaxPayload = 63;
    if (length < 0 || length > kMaxPayload) {
        addLogLine(kWrongUsbPacket);
        return;
    }
    // Dispatched by the next serial notification or a transfer thread.
    LogReceived(data, length);
}

void MainWindow::useHidBackend(HidBackend &backend)
{
    // The old link is deleted before the new one starts, so only one link delivers data.
    delete usbLink_;
    usbLink_ = new HidLink(backend, this);
    usbLink_->TextCallback = [this](const QString &text) { addLogLine(text); };
    usbLink_->DataCallback = [this](const uint8_t *data, int8_t length) { onUsbReceived(data, length); };
    usbLink_->Start();
}

// ---------------------------------------------------------------- serial line

LineTransport &MainWindow::transport()
{
    // A transport given to setTransport takes the port's place for sends, waits and time; setting
    // null goes back to the port.
    return transportOverride_ ? *transportOverride_ : static_cast<LineTransport &>(*comPort_);
}

void MainWindow::setTransport(LineTransport *transport)
{
    transportOverride_ = transport;
    // The progress and error callbacks are attached to whichever transport is now in use.
    attachPort();
}

void MainWindow::reportSendError(const QString &text)
{
    // Only the first send error is shown; a successful open clears the flag for the next one.
    if (sendErrorShown_)
        return;
    sendErrorShown_ = true;
    modalUi().message(this, QString(), text, ModalUi::Icon::Error, ModalUi::Ok);
}

bool MainWindow::openPort(const QString &name)
{
    // ComEnable is written as 0 while opening and set to 1 only once the port is open, so a failed
    // open leaves it at 0.
    WriteSetting(setting::ComEnable, QStringLiteral("0"));
    setStatusText(1, name);

    const bool wasOpen = comPort_->isOpen();
    // Asking for the port that is already open only logs that. Any other open port is closed and
    // logged before the new one opens.
    if (name == comPort_->portName() && wasOpen) {
        addLogLine(kPortIsAlreadyOpened.arg(name));
    } else {
        if (wasOpen) {
            const QString old = comPort_->portName();
            comPort_->close();
            addLogLine(kPortIsClosed.arg(old));
        }
        bool opened = false;
        QString message;
        // A blank name is reported as no port chosen without an attempt to open.
        if (name.trimmed().isEmpty()) {
            message = kCannotOpen.arg(name, kNoPortChosen.text());
        } else if (!(opened = comPort_->open(name))) {
            message = comPort_->openFailureMessage();
        }
        if (!opened) {
            modalUi().message(this, QString(), message, ModalUi::Icon::Error, ModalUi::Ok);
            return false;
        }
        sendErrorShown_ = false;
        // Network ports are added to the recent list once they have opened.
        if (comPort_->isNetwork())
            RecentNetworkPorts::add(name);
        addLogLine(kPortIsOpened.arg(name));
    }
    WriteSetting(setting::ComEnable, QStringLiteral("1"));
    showPortState();
    return true;
}

bool MainWindow::portOn()
{
    return applyPortState(true, comPortName());
}

void MainWindow::portOff()
{
    applyPortState(false, comPortName());
}

bool MainWindow::applyPortState(bool enabled, const QString &name)
{
    // The settings dialog's switch follows the new state, when the dialog exists.
    if (settingsDialog_)
        settingsDialog_->portSwitchBox()->setChecked(enabled);
    if (enabled) {
        WriteSetting(setting::ComEnable, QStringLiteral("1"));
        if (!openPort(name))
            return false;
    } else {
        WriteSetting(setting::ComEnable, QStringLiteral("0"));
        // Said of a port that was open, not of every switch-off.
        if (comPort_->isOpen()) {
            const QString closed = comPort_->portName();
            comPort_->close();
            addLogLine(kPortIsClosed.arg(closed));
        }
    }
    showPortState();
    return true;
}

void MainWindow::setPortOverride(const QString &path)
{
    portOverride_ = path;
    if (settingsDialog_ && !path.isEmpty())
        settingsDialog_->portBox()->showPort(path);
    // The port the next command opens, before it is opened.
    if (!path.isEmpty())
        setStatusText(1, path);
}

QString MainWindow::comPortName() const
{
    // A non-empty override wins over the saved port setting.
    return portOverride_.isEmpty() ? ReadSetting(setting::Com) : portOverride_;
}

SettingsDialog *MainWindow::settingsDialog()
{
    // Created on first use and translated once, then reused.
    if (!settingsDialog_) {
        settingsDialog_ = new SettingsDialog(*this, this);
        translateWindowFrom(settingsDialog_, QStringLiteral("Settings.lng"));
    }
    return settingsDialog_;
}

AboutBox *MainWindow::aboutBox()
{
    if (!aboutBox_) {
        // Created on first use and translated once, then reused.
        aboutBox_ = new AboutBox(this);
        translateWindowFrom(aboutBox_, QStringLiteral("About.lng"));
    }
    return aboutBox_;
}

ProgressWindow *MainWindow::progressWindow()
{
    if (!progressWindow_) {
        // Created on first use and translated once, then reused.
        progressWindow_ = new ProgressWindow(this);
        translateWindowFrom(progressWindow_, QStringLiteral("Progress.lng"));
    }
    return progressWindow_;
}

void MainWindow::hideProgressWindow()
{
    if (progressWindow_)
        progressWindow_->hide();
}

void MainWindow::deviceRemovalPending()
{
    // As a device removal: the port is closed, without a log line or a
    // status change. The next command opens it again; a read under way ends
    // now rather than waiting for an answer that cannot come.
    comPort_->close();
    // The configurator's portLost lets it end a read under way.
    if (ConfiguratorInterface *c = activeConfigurator())
        c->portLost();
}

void MainWindow::SendByte(uint8_t byte)
{
    transport().SendByte(byte);
}

void MainWindow::SendBytes(const uint8_t *data, int count)
{
    transport().SendBytes(data, count);
}

void MainWindow::WaitMs(int ms)
{
    transport().WaitMs(ms);
}

uint32_t MainWindow::TickCount()
{
    return transport().now();
}

bool MainWindow::TimeElapsed(uint32_t start, uint32_t ms)
{
    return transport().TimeElapsed(start, ms);
}

// ---------------------------------------------------------------- transfer threads

void MainWindow::runBootThread()
{
    // A boot thread is refused while any transfer is counted as running.
    if (transferThreads_ != 0)
        return;
    transferThreads_ = 1;
    bootThread_ = BootThread::start(*this, this);
    connect(bootThread_.data(), &QThread::finished, this, [this] { transferThreadEnded(false); });
}

void MainWindow::runCfgThread()
{
    // Counts one transfer as running, which keeps runBootThread from starting another.
    transferThreads_ = 1;
    cfgThread_ = CfgThread::start(*this, this);
    connect(cfgThread_.data(), &QThread::finished, this, [this] { transferThreadEnded(true); });
}

void MainWindow::transferThreadEnded(bool cfgThread)
{
    // Never below 0, or no firmware update could start again.
    transferThreads_ = std::max(0, transferThreads_ - 1);
    // Only the config thread's end re-enables the transfer commands; either thread's end switches
    // the port off.
    if (cfgThread)
        setTransferCommandsEnabled(true);
    portOff();
}

void MainWindow::setTransferCommandsEnabled(bool enabled)
{
    transferCommandsEnabled_ = enabled;
    // The separator and the compare action grey out with the rest; null actions are skipped.
    for (QAction *a : {updateFirmwareAction_, readDeviceAction_, writeDeviceAction_, writeDeviceButton_, readDeviceButton_, toolBarSeparator_, compareWithDeviceAction_})
        if (a)
            a->setEnabled(enabled);
    // The loop's result is refined per command by what the active window offers.
    updateCommandAvailability();
}

void MainWindow::updateCommandAvailability()
{
    using Op = ConfiguratorInterface::Operation;
    ConfiguratorInterface *c = activeConfigurator();
    // A command the active window does not offer is disabled, and says why
    // where the installer looks: its tool tip and the status bar.
    const auto apply = [c](QAction *a, Op op, bool enabledOtherwise) {
        // The usual tips are recorded the first time an action is handled, so the usual tip can
        // return after a reason has replaced it.
        if (!a->property(kUsualToolTip).isValid()) {
            // A tool tip the action makes of its text is left to follow the text.
            a->setProperty(kUsualToolTip, hasOwnToolTip(a) ? a->toolTip() : QString());
            a->setProperty(kUsualStatusTip, a->statusTip());
        }
        QString reason;
        // With no active window, every command counts as offered.
        if (c && !c->offers(op)) {
            reason = c->unavailableReason(op);
            // Without a reason of its own, the model's menu caption fills the general text, e.g.
            // Heron3 gives "The Stork window does not offer this command".
            if (reason.isEmpty())
                reason = kNotOffered.arg(QString::fromLatin1(deviceMenuItem(c->model()).caption));
        }
        // enabledOtherwise carries the transfer state for device commands, so a running transfer
        // keeps them disabled even when offered.
        a->setEnabled(reason.isEmpty() && enabledOtherwise);
        a->setToolTip(reason.isEmpty() ? a->property(kUsualToolTip).toString() : reason);
        a->setStatusTip(reason.isEmpty() ? a->property(kUsualStatusTip).toString() : reason);
    };
    apply(writeDeviceAction_, Op::WriteDevice, transferCommandsEnabled_);
    apply(writeDeviceButton_, Op::WriteDevice, transferCommandsEnabled_);
    apply(openFileAction_, Op::LoadFromFileBuffer, true);
    apply(saveFileAction_, Op::StoreToFileBuffer, true);
    apply(saveFileAsAction_, Op::StoreToFileBuffer, true);
    apply(compareWithFileAction_, Op::Compare, true);
    apply(compareWithDeviceAction_, Op::Compare, transferCommandsEnabled_);
    apply(reportButton_, Op::PrintReport, true);
}

void MainWindow::restoreUsualTips()
{
    for (QAction *a : {writeDeviceAction_, writeDeviceButton_, openFileAction_, saveFileAction_, saveFileAsAction_, compareWithFileAction_,
                       compareWithDeviceAction_, reportButton_}) {
        // Only actions whose tips were recorded are restored; the properties are then cleared, so
        // the next updateCommandAvailability records them afresh.
        if (!a || !a->property(kUsualToolTip).isValid())
            continue;
        a->setToolTip(a->property(kUsualToolTip).toString());
        a->setStatusTip(a->property(kUsualStatusTip).toString());
        a->setProperty(kUsualToolTip, QVariant());
        a->setProperty(kUsualStatusTip, QVariant());
    }
}

void MainWindow::showProgramTexts()
{
    const auto hint = [](QAction *a, const QString &command, const QString &text) {
        a->setText(command);
        a->setToolTip(text);
        a->setStatusTip(text);
    };
    hint(connectButton_, kConnectCommand, kConnectHint);
    hint(disconnectButton_, kDisconnectCommand, kDisconnectHint);
    // The read and write buttons take their texts from the menu actions, so the menu's translation
    // carries over to them.
    hint(readDeviceButton_, readDeviceAction_->text(), kReceiveConfigHint);
    hint(writeDeviceButton_, writeDeviceAction_->text(), kSendConfigHint);
    hint(reportButton_, kReportCommand, kReportHint);
    toolBar_->setWindowTitle(kToolBarTitle);
    showPortState();
    if (recentFilesMenu_)
        rebuildRecentFilesMenu();
}

void MainWindow::showPortState()
{
    setStatusText(2, comPort_->isOpen() ? kConnected.text() : kDisconnected.text());
}

void MainWindow::stopTransferThreads()
{
    // Each running thread is stopped and waited for; a null or finished thread is skipped.
    for (TransferThread *t : {static_cast<TransferThread *>(bootThread_.data()),
                              static_cast<TransferThread *>(cfgThread_.data())}) {
        if (t && t->isRunning())
            t->stopAndWait();
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    followEmptyArea(watched, event);
    auto *sub = qobject_cast<QMdiSubWindow *>(watched);
    if (event->type() == QEvent::Close && sub) {
        // A close that is not part of closing every window asks about unsaved changes; declining
        // keeps the window open.
        if (!unsavedChangesAnswered_ && !confirmUnsavedChanges(sub)) {
            event->ignore();
            return true;
        }
        // A configuration send still running is stopped and waited for before its window goes
        // away.
        if (cfgThread_ && cfgThread_->isRunning())
            cfgThread_->stopAndWait();
    }
    // A configurator's own mark changed (never the frame's, which follows it).
    if (event->type() == QEvent::ModifiedChange && !sub)
        updateDocumentTitle();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::FirmwareStep()
{
    // No step runs while only paint events are let through (showProgressWindow).
    if (paintingOnly_)
        return;
    ConfiguratorInterface *c = activeConfigurator();
    // Only a model offering the firmware step has its block sent.
    if (c && c->offers(ConfiguratorInterface::Operation::FirmwareStep))
        c->sendFirmwareBlock();
}

void MainWindow::ConfigSendStep()
{
    if (paintingOnly_)
        return;
    // The MDI area belongs to the UI thread: look the configurator up there,
    // run its step here.
    ConfiguratorInterface *c = nullptr;
    // The lookup runs on the UI thread and fills c, which is then used on the calling thread.
    runOnUiThread(this, [this, &c] {
        ConfiguratorInterface *active = activeConfigurator();
        if (active && active->offers(ConfiguratorInterface::Operation::ConfigSendStep))
            c = active;
    });
    if (c)
        c->ConfigSendStep();
}

void MainWindow::showTransferMessage(const QString &text)
{
    modalUi().message(this, QString(), text, ModalUi::Icon::Information, ModalUi::Ok);
}

void MainWindow::showProgressWindow(int maximum)
{
    ProgressWindow *form = progressWindow();
    // The bar starts again at 0 of the new maximum each time the window is shown.
    form->bar()->setRange(0, maximum);
    form->bar()->setValue(0);
    form->bar()->setVisible(true);
    form->show();
    form->raise();
    // A window just shown is painted once the window system has exposed it,
    // which needs the event loop; the sends and waits that follow keep it
    // away. Let only window-system and paint events through now: no input,
    // timers or port notifications, and no byte reaches a handler. Later
    // positions paint themselves (the bar repaints at once when shown).
    const QScopedValueRollback paintOnly(paintingOnly_, true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    form->repaint();
}

void MainWindow::showReadProgress(int received, int total)
{
    // A finished read, or one with no known total, hides the bar and resets the clock.
    if (total <= 0 || received >= total) {
        readSince_.invalidate();
        readProgressBar_->hide();
        return;
    }
    // The clock starts at a read's first chunk, or whenever none is running.
    if (received == 0 || !readSince_.isValid())
        readSince_.start();
    // A short read is over before a bar would mean anything.
    if (readSince_.elapsed() < kReadProgressDelayMs)
        return;
    readProgressBar_->setRange(0, total);
    readProgressBar_->setValue(received);
    readProgressBar_->show();
}

void MainWindow::advanceTransferProgress(int value)
{
    progressWindow()->advance(value);
}

// ---------------------------------------------------------------- commands

void MainWindow::readDevice()
{
    startRead(ConfiguratorInterface::ReadTarget::Window);
}

void MainWindow::startRead(ConfiguratorInterface::ReadTarget target)
{
    // A configurator that runs the read itself ends the command here, whatever the outcome.
    if (ConfiguratorInterface *c = activeConfigurator(); c && c->readDevice(target))
        return;
    // The window sends its own request only for a plain Read Device; a comparison read needs the
    // configurator.
    if (target != ConfiguratorInterface::ReadTarget::Window)
        return;
    if (!portOn())
        return;
    // The request is framed by line breaks and has a wait before and after it.
    WaitMs(50);
    SendBytes(QByteArrayLiteral("\n\rReadDevice\n\r"));
    WaitMs(100);
    ConfiguratorInterface *c = activeConfigurator();
    if (c && c->offers(ConfiguratorInterface::Operation::ResponseTimerOnRead))
        c->startResponseTimer();
}

void MainWindow::writeDevice()
{
    // A window without a write of its own opens no port for one.
    if (ConfiguratorInterface *active = activeConfigurator();
        !active || !active->offers(ConfiguratorInterface::Operation::WriteDevice))
        return;
    // The port opens only after the window is known to offer a write.
    if (!portOn())
        return;
    WaitMs(100);
    // The configurator may have closed meanwhile; look again.
    ConfiguratorInterface *c = activeConfigurator();
    if (c && c->offers(ConfiguratorInterface::Operation::WriteDevice))
        c->writeDevice();
}

void MainWindow::updateFirmware()
{
    ConfiguratorInterface *c = activeConfigurator();
    if (c && c->offers(ConfiguratorInterface::Operation::UpdateFirmware))
        c->updateFirmware();
}

void MainWindow::printReport()
{
    ConfiguratorInterface *c = activeConfigurator();
    if (c && c->offers(ConfiguratorInterface::Operation::PrintReport))
        c->printReport();
}

void MainWindow::openSettings()
{
    settingsDialog()->exec();
    QtModalUi::returnFocus(this);
}

void MainWindow::connectPort()
{
    portOn();
}

void MainWindow::disconnectPort()
{
    portOff();
}

void MainWindow::clearLog()
{
    logPane_->clearPane();
    // Both the pane and the pipeline's mirror are cleared, so the next rewrite does not bring back
    // the old text.
    pipeline_.clearLog();
}

void MainWindow::sendTypedText(const QString &text)
{
    // Typed text goes out as Latin-1 bytes, one SendByte per character.
    const QByteArray bytes = text.toLatin1();
    for (char ch : bytes)
        SendByte(uint8_t(ch));
}

void MainWindow::onPortCloseTick()
{
    // The tick is skipped while a notification is being handled; a later tick closes the port.
    if (handlingReceived_)
        return;
    // The timer stops before the switch-off, so the port is switched off only once per start.
    portCloseTimer_->stop();
    portOff();
}

void MainWindow::exitProgram()
{
    close();
}

void MainWindow::showAbout()
{
    aboutBox()->exec();
    QtModalUi::returnFocus(this);
}

// ---------------------------------------------------------------- files

QString MainWindow::configFolder()
{
    return userConfigDir();
}

QString MainWindow::fileDialogFolder() const
{
    // The last folder used in a file dialog, while it still exists; otherwise the user
    // configuration folder.
    if (!lastFileFolder_.isEmpty() && QFileInfo(lastFileFolder_).isDir())
        return lastFileFolder_;
    return configFolder();
}

void MainWindow::openFile()
{
    const QString name = modalUi().openFileName(this, kOpenCaption, fileDialogFolder(), kConfigFilter);
    if (name.isEmpty())
        return;
    lastFileFolder_ = QFileInfo(name).absolutePath();
    openConfigurationFile(name);
}

void MainWindow::openConfigurationFile(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        modalUi().message(this, QString(), kCannotOpen.arg(name, file.errorString()), ModalUi::Icon::Error, ModalUi::Ok);
        return;
    }
    // One byte more than the buffer holds tells a longer file from one that fits.
    const QByteArray data = file.read(fileBuffer_.size() + 1);
    if (file.error() != QFileDevice::NoError) {
        modalUi().message(this, QString(), kCannotRead.arg(name, file.errorString()), ModalUi::Icon::Error, ModalUi::Ok);
        return;
    }
    ConfiguratorInterface *c = activeConfigurator();
    // Without a loading window the bytes still reach the buffer, but nothing reads them.
    const bool loads = c && c->offers(ConfiguratorInterface::Operation::LoadFromFileBuffer);
    // A file of another length is not this model's configuration: the rest
    // of the buffer would otherwise stand in for what the file lacks, and
    // the window would show the previous configuration as if opened.
    if (loads && !ConfigFile::openableSize(c->model(), data.size())) {
        modalUi().showMessage(this, kWrongConfigurationData);
        return;
    }
    // A file the window takes replaces what it shows.
    const bool takes = loads && ConfigFile::decode(c->model(), data).ok();
    // Only a file the window will take asks about unsaved changes first; declining leaves the
    // buffer untouched.
    if (takes && !confirmUnsavedChanges(mdiArea_->currentSubWindow()))
        return;
    // Bytes past the file's end keep what the buffer held.
    std::copy(data.cbegin(), data.cbegin() + std::min(data.size(), fileBuffer_.size()), fileBuffer_.begin());
    // loadFromFileBuffer runs even when decoding failed; only the recent list depends on a
    // successful decode.
    if (loads)
        c->loadFromFileBuffer();
    if (takes) {
        RecentFiles::add(name);
        rebuildRecentFilesMenu();
    }
}

QString MainWindow::proposedFileName() const
{
    // What the configuration is, and when it was made: "Stork 2026-12-16.ncfg".
    const ConfiguratorInterface *c = activeConfigurator();
    // Without a configurator, the document name is used instead of a model caption.
    const QString what = c ? QString::fromLatin1(deviceMenuItem(c->model()).caption) : documentName();
    return QStringLiteral("%1 %2.%3").arg(what, QDate::currentDate().toString(Qt::ISODate), kConfigSuffix);
}

void MainWindow::saveFile()
{
    saveConfiguration(false);
}

void MainWindow::saveFileAs()
{
    saveConfiguration(true);
}

bool MainWindow::saveConfiguration(bool askName)
{
    // "1" is the not-yet-saved marker set by the constructor.
    const bool named = currentFileName_ != QLatin1String("1");
    QString name = currentFileName_;
    if (askName || !named) {
        // The proposed name is the current file when there is one, or else the model caption and
        // today's date.
        const QString proposed = QDir(fileDialogFolder()).filePath(named ? currentFileName_ : proposedFileName());
        name = modalUi().saveFileName(this, kSaveAsCaption, proposed, kConfigFilter, kConfigSuffix);
        if (name.isEmpty())
            return false;
        lastFileFolder_ = QFileInfo(name).absolutePath();
        if (QFileInfo::exists(name)) {
            const int answer = modalUi().message(this, QString(), kSaveOverwrite,
                                                 ModalUi::Icon::Question,
                                                 ModalUi::Yes | ModalUi::No | ModalUi::Cancel);
            // Only Yes overwrites; No and Cancel both end the save with nothing written.
            if (answer != ModalUi::Yes)
                return false;
        }
    }

    ConfiguratorInterface *c = activeConfigurator();
    // A configurator that could not build its image has said why; nothing is written.
    if (c && c->offers(ConfiguratorInterface::Operation::StoreToFileBuffer) && !c->storeToFileBuffer())
        return false;
    // Stays 0 with no configurator, so the buffer prefix written is then empty.
    int size = 0;
    if (c)
        size = c->model() == Model::Osprey ? kOspreyFileSize : kFileSize;

    // Written beside the old file and renamed over it, so a failed save
    // (a full disk too) leaves the old file as it was.
    QString error, reason;
    if (!writeFileAtomically(name, fileBuffer_.left(size), &error, &reason)) {
        modalUi().message(this, QString(), kCannotSave.arg(name, reason), ModalUi::Icon::Error, ModalUi::Ok);
        return false;
    }
    // A name chosen in the dialog becomes the current one only after the write has succeeded.
    if (askName || !named)
        currentFileName_ = name;
    // Only a window that stores its configuration is marked saved and added to recent files.
    if (c && c->offers(ConfiguratorInterface::Operation::StoreToFileBuffer)) {
        c->markUnmodified();
        RecentFiles::add(name);
        rebuildRecentFilesMenu();
    }
    updateDocumentTitle();
    return true;
}

// ---------------------------------------------------------------- closing

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Declining any unsaved-changes question cancels closing the program.
    if (!confirmClosingConfigurators()) {
        event->ignore();
        return;
    }
    // From here on, each window closes without asking again.
    const QScopedValueRollback answered(unsavedChangesAnswered_, true);
    WriteSetting(setting::FileName, currentFileName_);
    storePlacement();
    // Threads stop before the windows close and before the port closes.
    stopTransferThreads();
    portCloseTimer_->stop();
    closeAllConfigurators();
    hideProgressWindow();
    comPort_->close();
    event->accept();
}

} // namespace aviary
