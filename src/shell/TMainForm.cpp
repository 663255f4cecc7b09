/*
 * Main window of the configurator program: an MDI area for one device configurator at a time sits
 * above a log pane, with menus, a toolbar and a status bar whose commands are forwarded to the
 * active configurator. Bytes from the serial port (readyRead) or the HID link go through
 * pipeline_, which logs them and hands each byte to the active configurator through
 * deliverReceived. Sends, waits and clock reads all go through transport(), which is the
 * DevicePort unless setTransport installs another LineTransport. Boot and configuration threads
 * run transfers, and when either finishes the port is switched off. Open and save move
 * configuration images between disk and the configurator through FileBuffer. Closing a child
 * window or the main window asks about unsaved changes first.
 */
#include "TMainForm.h"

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
#include "TAboutBox.h"
#include "TForm1.h"
#include "TForm2.h"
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

// Set by the constructor and cleared by the destructor only while it still points at this window,
// so MainForm() returns null before construction and after destruction.
TMainForm *theMainForm = nullptr;

// Used by both the open and the save dialog; kConfigSuffix is the extension the save dialog adds
// and proposedFileName ends with.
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
// %1 is filled with the active model's menu caption, used only when the configurator gives no
// reason of its own.
const ProgramText kNotOffered("CommandNotOffered", "The %1 window does not offer this command");

// What a command's tool tip and status tip say while it is available.
const char kUsualToolTip[] = "usualToolTip";
// Names of dynamic properties on a QAction: updateCommandAvailability stores the usual tips there
// and restoreUsualTips puts them back and removes them.
const char kUsualStatusTip[] = "usualStatusTip";

// Whether an action's tool tip was set, rather than made of its text (which
// QAction does by dropping the "&" and a trailing ellipsis).
bool hasOwnToolTip(const QAction *action)
{
    // Example: text "Save &As..." gives "Save As...". A tip equal to that, or to "Save As" once
    // the dots are chopped, counts as made by QAction and returns false; a tip such as "Save the
    // file" returns true.
    QString made = action->text();
    made.remove(QLatin1Char('&'));
    const QString tip = action->toolTip();
    if (tip == made)
        return false;
    while (made.endsWith(QLatin1Char('.')) || made.endsWith(QChar(0x2026)))
        made.chop(1);
    return tip != made.trimmed();
}
// Number of FileBuffer bytes saveConfiguration writes: kOspreyFileSize for the Osprey model and
// kFileSize for every other model.
constexpr int kOspreyFileSize = 12292;
constexpr int kFileSize = 8192;

// The Model value itself is the index into deviceActions_ and configurators_, so both arrays need
// a slot for every model value.
int modelIndex(Model model)
{
    return int(model);
}

} // namespace

TMainForm *MainForm()
{
    return theMainForm;
}

// FileBuffer starts as kFileBufferSize zero bytes; openConfigurationFile reads at most one byte
// more than this.
TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
    , FileBuffer(kFileBufferSize, '\0')
{
    // Set before anything else, so MainForm() already returns this window while the rest of the
    // constructor runs.
    theMainForm = this;
    QtModalUi::install();

    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Aviary"));

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("MDIClient"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Switching child windows refreshes both which commands are enabled and the window title.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &TMainForm::updateCommandAvailability);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &TMainForm::updateDocumentTitle);

    RichEdit1 = new LogPane(this);
    connect(RichEdit1, &LogPane::keyTyped, this, &TMainForm::RichEdit1KeyPress);

    // The MDI area takes any extra height (stretch 1) while the log keeps its size, and neither
    // pane can be collapsed to nothing.
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->addWidget(mdiArea_);
    splitter_->addWidget(RichEdit1);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setChildrenCollapsible(false);
    setCentralWidget(splitter_);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Every 100 ms Timer1Timer tries to switch the port off, and it stops the timer once no serial
    // notification is in progress.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);

    // Actions must exist before the menus and toolbar that add them, and the status bar must exist
    // before the first setStatusText call below.
    buildActions();
    buildMenus();
    buildToolBar();
    buildStatusBar();

    buildStartHint();
    placeWindow();

    // pipeline_ is given the addresses of two Exchange flags, so Exchange has to live as long as
    // the pipeline does.
    pipeline_.setFlags(&Exchange.FirmwareLoaded, &Exchange.ReceivingImage);

    comPort_ = new DevicePort(this);
    comPort_->setObjectName(QStringLiteral("ComPort1"));
    // Each readyRead passes the number of waiting bytes to ComPort1RxChar, which reads that many
    // and hands them to serialNotification.
    connect(comPort_, &DevicePort::readyRead, this, [this] { ComPort1RxChar(int(comPort_->bytesAvailable())); });
    connect(comPort_, &DevicePort::vanished, this, &TMainForm::deviceRemovalPending);
    // Only after comPort_ exists, because transport() dereferences comPort_ when no override is
    // installed.
    attachPort();

    // Construction in the order the rest of the program relies on.
    setStatusText(2, kDisconnected);
    // "1" marks a configuration that has no file name yet; saveConfiguration checks for it and
    // asks for a name.
    CurrentFileName = QStringLiteral("1");
    useHidBackend(HidBackend::system());
    LanguageNames.clear();
    TranslateMainWindow(QStringLiteral("Main.lng"));

    // The dialogs are created after the main window has been translated, and translateDialogs then
    // gives them their texts.
    AboutBox = new TAboutBox(this);
    Form1 = new TForm1(this);
    translateDialogs();
}

TMainForm::~TMainForm()
{
    // Transfer threads are stopped before the port is closed, so no thread is in the middle of a
    // transfer when the port goes away.
    stopTransferThreads();
    comPort_->close();
    if (theMainForm == this)
        theMainForm = nullptr;
}

// ---------------------------------------------------------------- building

void TMainForm::buildActions()
{
    QStyle *st = style();
    // Every action is parented to this window, so it is deleted along with it.
    auto action = [this](const char *name, const QString &text) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // Uses the desktop theme's icon and falls back to the style's standard pixmap when the theme
    // has none.
    auto icon = [st](const char *theme, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QString::fromLatin1(theme), st->standardIcon(fallback));
    };

    FileNew1 = action("FileNew1", QStringLiteral("&New"));
    FileNew1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));

    FileOpen1 = action("FileOpen1", QStringLiteral("&Open"));
    FileOpen1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    FileOpen1->setIcon(icon("document-open", QStyle::SP_DialogOpenButton));
    FileOpen1->setStatusTip(QStringLiteral("Open"));
    connect(FileOpen1, &QAction::triggered, this, &TMainForm::FileOpen1Execute);

    FileClose1 = action("FileClose1", QStringLiteral("&Close"));
    FileClose1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // The close is routed through eventFilter, which can refuse it when the user keeps unsaved
    // changes.
    connect(FileClose1, &QAction::triggered, this, [this] {
        if (QMdiSubWindow *sub = mdiArea_->currentSubWindow())
            sub->close();
    });

    FileSave1 = action("FileSave1", QStringLiteral("&Save"));
    FileSave1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    FileSave1->setIcon(icon("document-save", QStyle::SP_DialogSaveButton));
    FileSave1->setStatusTip(QStringLiteral("Save"));
    connect(FileSave1, &QAction::triggered, this, &TMainForm::FileSave1Execute);

    FileSaveAs1 = action("FileSaveAs1", QStringLiteral("Save &As..."));
    FileSaveAs1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(FileSaveAs1, &QAction::triggered, this, &TMainForm::FileSaveAs1Execute);

    ReadDevice1 = action("ReadDevice1", QStringLiteral("Read Device"));
    connect(ReadDevice1, &QAction::triggered, this, &TMainForm::ReadDevice1Click);
    // A second action with the same handler; buildMenus adds it to the window only, not to any
    // menu.
    ReadDevice_1 = action("ReadDevice_1", QStringLiteral("Read Device"));
    connect(ReadDevice_1, &QAction::triggered, this, &TMainForm::ReadDevice1Click);

    WriteDevice1 = action("WriteDevice1", QStringLiteral("Write Device"));
    // The menu item and ToolButton13 share one handler, and updateCommandAvailability gates both
    // by the same operation.
    connect(WriteDevice1, &QAction::triggered, this, &TMainForm::ToolButton13Click);

    FileExit1 = action("FileExit1", QStringLiteral("E&xit"));
    FileExit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    FileExit1->setMenuRole(QAction::QuitRole);
    connect(FileExit1, &QAction::triggered, this, &TMainForm::FileExit1Execute);

    Setup1 = action("Setup1", QStringLiteral("Settings"));
    connect(Setup1, &QAction::triggered, this, &TMainForm::Setup1Click);

    Update1 = action("Update1", QStringLiteral("Update"));
    connect(Update1, &QAction::triggered, this, &TMainForm::Update1Click);

    HelpAbout1 = action("HelpAbout1", QStringLiteral("&About..."));
    HelpAbout1->setMenuRole(QAction::AboutRole);
    connect(HelpAbout1, &QAction::triggered, this, &TMainForm::HelpAbout1Execute);

    // Their texts and hints: showProgramTexts().
    ToolButton10 = action("ToolButton10", QString());
    ToolButton10->setIcon(icon("network-connect", QStyle::SP_MediaPlay));
    connect(ToolButton10, &QAction::triggered, this, &TMainForm::ToolButton10Click);

    ToolButton11 = action("ToolButton11", QString());
    ToolButton11->setIcon(icon("network-disconnect", QStyle::SP_MediaStop));
    connect(ToolButton11, &QAction::triggered, this, &TMainForm::ToolButton11Click);

    ToolButton12 = action("ToolButton12", QString());
    ToolButton12->setIcon(icon("go-down", QStyle::SP_ArrowDown));
    connect(ToolButton12, &QAction::triggered, this, &TMainForm::ReadDevice1Click);

    ToolButton13 = action("ToolButton13", QString());
    ToolButton13->setIcon(icon("go-up", QStyle::SP_ArrowUp));
    connect(ToolButton13, &QAction::triggered, this, &TMainForm::ToolButton13Click);

    ToolButton9 = action("ToolButton9", QString());
    // A separator action; setTransferCommandsEnabled still switches it together with the transfer
    // commands.
    ToolButton9->setSeparator(true);

    ToolButton14 = action("ToolButton14", QString());
    ToolButton14->setIcon(icon("document-print-preview", QStyle::SP_FileDialogDetailedView));
    connect(ToolButton14, &QAction::triggered, this, &TMainForm::ToolButton14Click);

    Clear1 = action("Clear1", QStringLiteral("Clear"));
    connect(Clear1, &QAction::triggered, this, &TMainForm::Clear1Click);
}

void TMainForm::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    file->addAction(FileOpen1);
    file->addAction(FileClose1);
    file->addAction(FileSave1);
    file->addAction(FileSaveAs1);
    buildRecentFilesMenu(file);
    file->addSeparator();
    file->addAction(ReadDevice1);
    file->addAction(WriteDevice1);
    buildCompareActions(file);
    file->addSeparator();
    file->addAction(FileExit1);

    bar->addAction(Setup1);

    Devices1 = bar->addMenu(QStringLiteral("Devices"));
    Devices1->setObjectName(QStringLiteral("Devices1"));
    buildDevicesMenu();

    bar->addAction(Update1);

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    help->addAction(HelpAbout1);

    // Reachable by its shortcut only, as in the action list.
    addAction(ReadDevice_1);

    // The popup belongs to the log pane and opens at the clicked point, because the pane's context
    // menu policy is custom.
    auto *popup = new QMenu(RichEdit1);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    popup->addAction(Clear1);
    popup->addSeparator();
    popup->addAction(RichEdit1->CopyLog1);
    popup->addAction(RichEdit1->SaveLog1);
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RichEdit1, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &pos) { popup->exec(RichEdit1->mapToGlobal(pos)); });
}

void TMainForm::buildDevicesMenu()
{
    int count = 0;
    // Each entry becomes a checkable item, visible unless marked hidden, that opens its model's
    // configurator and is stored under that model's index.
    const DeviceMenuItem *items = deviceMenuItems(&count);
    for (int i = 0; i < count; ++i) {
        const DeviceMenuItem &item = items[i];
        auto *a = new QAction(QString::fromLatin1(item.caption), this);
        a->setObjectName(QString::fromLatin1(item.objectName));
        a->setCheckable(true);
        a->setVisible(!item.hidden);
        const Model model = item.model;
        connect(a, &QAction::triggered, this, [this, model] { openConfigurator(model); });
        Devices1->addAction(a);
        deviceActions_[modelIndex(model)] = a;
    }
    // Gives every item its starting state: unchecked, and enabled only if the model has a
    // configurator.
    ResetDevicesMenu();
}

void TMainForm::buildToolBar()
{
    ToolBar2 = addToolBar(kToolBarTitle.text());
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setMovable(false);
    ToolBar2->setIconSize(QSize(22, 22));

    // Gives the tool button created for each action an object name of its own.
    auto add = [this](QAction *a, const char *buttonName) {
        ToolBar2->addAction(a);
        if (QWidget *w = ToolBar2->widgetForAction(a))
            w->setObjectName(QString::fromLatin1(buttonName));
    };
    add(FileOpen1, "ToolButton1");
    add(FileSave1, "ToolButton2");
    ToolBar2->addSeparator();
    ToolBar2->addSeparator();
    add(ToolButton10, "ToolButton10");
    add(ToolButton11, "ToolButton11");
    ToolBar2->addSeparator();
    add(ToolButton12, "ToolButton12");
    add(ToolButton13, "ToolButton13");
    // Added without a name, since it is only a separator.
    ToolBar2->addAction(ToolButton9);
    add(ToolButton14, "ToolButton14");
}

void TMainForm::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    // Panel 0 is the status bar's own message area, where hints appear.
    const int widths[4] = {300, 40, 80, 50};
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
    // Hidden until showReadProgress decides a read is long enough; its height is capped near the
    // font height so the status bar does not grow taller.
    ReadProgress = new QProgressBar(bar);
    ReadProgress->setObjectName(QStringLiteral("ReadProgress"));
    ReadProgress->setMaximumWidth(160);
    ReadProgress->setMaximumHeight(bar->fontMetrics().height() + 4);
    ReadProgress->hide();
    bar->insertPermanentWidget(0, ReadProgress); // a hint in the message area would hide a plain widget
}

void TMainForm::attachPort()
{
    // Registers callbacks on whichever transport is current, which is why setTransport calls this
    // again.
    LineTransport &t = transport();
    // The callback may run on a transfer thread: on the UI thread Form1 advances at once,
    // otherwise the call is queued to it. Through the QPointer, a Form1 that has been deleted is
    // simply skipped.
    t.setProgressCallback([this](int n) {
        QPointer<TForm1> form = Form1;
        if (QThread::currentThread() == thread()) {
            if (form)
                form->advance(n);
        } else if (form) {
            QMetaObject::invokeMethod(form, [form, n] { form->advance(n); }, Qt::QueuedConnection);
        }
    });
    // Errors are shown on the UI thread in the same way; reportSendError shows at most one box
    // until a port is opened again.
    t.setErrorCallback([this](const QString &text) {
        if (QThread::currentThread() == thread())
            reportSendError(text);
        else
            QMetaObject::invokeMethod(this, [this, text] { reportSendError(text); }, Qt::QueuedConnection);
    });
}

// ---------------------------------------------------------------- status and log

void TMainForm::setStatusText(int panel, const QString &text)
{
    // Panel 0 is the message area, 1 the port name, 2 the connection state and 3 the device
    // version; any other number is ignored.
    if (panel == 0)
        statusBar()->showMessage(text);
    else if (panel > 0 && panel < 4)
        panels_[panel]->setText(text);
}

// An empty string comes back for a panel number outside 0 to 3.
QString TMainForm::statusText(int panel) const
{
    if (panel == 0)
        return statusBar()->currentMessage();
    if (panel > 0 && panel < 4)
        return panels_[panel]->text();
    return {};
}

void TMainForm::addLogLine(const QString &line)
{
    RichEdit1->addLine(line);
}

// ---------------------------------------------------------------- configurators

QAction *TMainForm::deviceAction(Model model) const
{
    // Null for a model that has no Devices menu item.
    return deviceActions_[modelIndex(model)];
}

QPointer<QWidget> &TMainForm::configuratorRef(Model model)
{
    return configurators_[modelIndex(model)];
}

// A configurator may be the QMdiSubWindow itself or the widget inside it; null for a null window
// or when neither one implements the interface.
ConfiguratorInterface *TMainForm::configuratorOf(QMdiSubWindow *window) const
{
    if (!window)
        return nullptr;
    if (auto *c = dynamic_cast<ConfiguratorInterface *>(window))
        return c;
    return dynamic_cast<ConfiguratorInterface *>(window->widget());
}

ConfiguratorInterface *TMainForm::activeConfigurator() const
{
    // The current child, even while another application has the focus.
    return configuratorOf(mdiArea_->currentSubWindow());
}

// Closes the newest window first. Each close goes through eventFilter and can be refused, so
// windows may still be open afterwards.
void TMainForm::CloseAllConfigurators()
{
    const auto windows = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        (*it)->close();
}

void TMainForm::ResetDevicesMenu()
{
    // Unchecks every item and enables only the models the registry has a configurator for.
    for (Model model : kAllModels) {
        QAction *a = deviceAction(model);
        if (!a)
            continue;
        a->setChecked(false);
        // Models without a configurator yet stay disabled.
        a->setEnabled(ConfiguratorRegistry::find(model).has_value());
    }
}

// The open model's item is checked and disabled, so it cannot be chosen a second time.
void TMainForm::tickDevicesItem(Model model)
{
    ResetDevicesMenu();
    if (QAction *a = deviceAction(model)) {
        a->setChecked(true);
        a->setEnabled(false);
    }
}

// Looks the model up in the registry, asks about unsaved changes, closes every child, then
// creates, adds and shows the new window before translating and starting it. It returns null when
// no factory exists, when the user refuses, or when the factory returns null.
QWidget *TMainForm::openConfigurator(Model model)
{
    const std::optional<ConfiguratorEntry> entry = ConfiguratorRegistry::find(model);
    if (!entry || !entry->create) {
        // A checkable item becomes checked when clicked, so the reset unchecks the item for the
        // model that cannot open.
        ResetDevicesMenu();
        return nullptr;
    }
    if (!confirmClosingConfigurators()) {
        // The open model keeps its tick; the item just chosen loses its own.
        if (ConfiguratorInterface *open = activeConfigurator())
            tickDevicesItem(open->model());
        return nullptr;
    }
    {
        // While the flag is set, eventFilter does not ask again for each window, because
        // confirmClosingConfigurators has already answered for all of them; the rollback restores
        // the flag at the end of the block.
        const QScopedValueRollback answered(unsavedChangesAnswered_, true);
        CloseAllConfigurators();
    }
    setStatusText(3, QString()); // the version of the last configurator's device

    QWidget *window = entry->create();
    if (!window)
        return nullptr;
    // A factory may return its own QMdiSubWindow, or a plain widget that addSubWindow wraps in a
    // new frame.
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(window);
    if (sub)
        mdiArea_->addSubWindow(sub);
    else
        sub = mdiArea_->addSubWindow(window);
    // The window is deleted when it is closed, and the QPointer slot in configurators_ then turns
    // null by itself.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The filter on the frame catches close requests; the filter on the content catches its
    // ModifiedChange.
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
        TranslateWindow(window, languageFile);
    if (entry->startUp)
        entry->startUp(window);
    if (ConfiguratorInterface *c = configuratorOf(sub))
        c->startUp();
    updateDocumentTitle();
    emit configuratorOpened(window);
    return window;
}

// ---------------------------------------------------------------- receive pipeline

void TMainForm::deliverReceived(uint8_t byte)
{
    // Before each byte is delivered, Exchange gets the earliest time the queued bytes could have
    // been heard, so a handler can tell whether a reply is older than its request.
    Exchange.HeardNotBeforeMs = queuedHeardNotBefore_;
    if (ConfiguratorInterface *c = activeConfigurator())
        c->ReceiveByte(byte);
}

// The times are reset only once the queue is empty, so bytes still waiting keep the time they
// arrived with.
void TMainForm::receivedDelivered()
{
    if (pipeline_.RxHasData())
        return;
    queuedHeardNotBefore_.reset();
    Exchange.HeardNotBeforeMs.reset();
}

void TMainForm::DispatchReceived()
{
    if (PaintOnly)
        return; // the bytes stay queued for the next dispatch
    // A transfer thread's pass looks at the line: nothing waiting means
    // whatever comes next arrives after now.
    if (comPort_->isOpen() && comPort_->bytesWaiting() == 0)
        lineSeenEmptyAt_ = transport().nowMs();
    // Bytes go to whichever configurator is active at the moment they are dispatched.
    pipeline_.DispatchReceived([this](uint8_t byte) { deliverReceived(byte); });
    receivedDelivered();
}

void TMainForm::serialNotification(const QByteArray &bytes)
{
    // Restored, not cleared: a notification can run inside another one's
    // nested event loop (a message box shown by a byte handler).
    const bool outer = InRxChar;
    InRxChar = true;
    // With the queue empty, the arriving bytes were heard no earlier than the last time the line
    // was seen empty. Example: empty at 1000 ms and read at 1040 ms gives queuedHeardNotBefore_ =
    // 1000, and lineSeenEmptyAt_ becomes 1040 if nothing else is waiting.
    if (!pipeline_.RxHasData())
        queuedHeardNotBefore_ = lineSeenEmptyAt_;
    if (comPort_->bytesWaiting() == 0) // everything waiting has been read
        lineSeenEmptyAt_ = transport().nowMs();
    // The pipeline both logs the bytes to RichEdit1 and delivers them through deliverReceived.
    pipeline_.serialNotification(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()), *RichEdit1,
                                 [this](uint8_t byte) { deliverReceived(byte); });
    receivedDelivered();
    InRxChar = outer;
}

void TMainForm::ComPort1RxChar(int count)
{
    // Counts of zero or less cause no read at all.
    if (count <= 0)
        return;
    serialNotification(comPort_->read(count));
}

void TMainForm::LogReceived(const uint8_t *data, int count)
{
    pipeline_.LogReceived(data, count, *RichEdit1);
}

void TMainForm::UsbRxData(const uint8_t *data, int8_t length)
{
    // A packet carries 0 to 63 payload bytes; a negative length, or one above 63, is logged as a
    // wrong packet and dropped.
    constexpr int kMaxPayload = 63;
    if (length < 0 || length > kMaxPayload) {
        addLogLine(kWrongUsbPacket);
        return;
    }
    // Dispatched by the next serial notification or a transfer thread.
    LogReceived(data, length);
}

// Any previous link is deleted first. The new one gets both callbacks before Start is called.
void TMainForm::useHidBackend(HidBackend &backend)
{
    delete HidDevice;
    HidDevice = new HidLink(backend, this);
    HidDevice->TextCallback = [this](const QString &text) { addLogLine(text); };
    HidDevice->DataCallback = [this](const uint8_t *data, int8_t length) { UsbRxData(data, length); };
    HidDevice->Start();
}

// ---------------------------------------------------------------- serial line

LineTransport &TMainForm::transport()
{
    return transportOverride_ ? *transportOverride_ : static_cast<LineTransport &>(*comPort_);
}

// attachPort registers the callbacks on the new transport; passing null returns to comPort_.
void TMainForm::setTransport(LineTransport *transport)
{
    transportOverride_ = transport;
    attachPort();
}

void TMainForm::reportSendError(const QString &text)
{
    // Cleared by OpenComPort after a successful open, so each opened port shows at most one
    // send-error box.
    if (sendErrorShown_)
        return;
    sendErrorShown_ = true;
    modalUi().message(this, QString(), text, ModalUi::Icon::Error, ModalUi::Ok);
}

// ComEnable is written "0" first and set to "1" only once the port is open, or already was, so a
// failed open leaves it at "0". Panel 1 shows the name even when opening fails.
bool TMainForm::OpenComPort(const QString &name)
{
    WriteSetting(setting::ComEnable, QStringLiteral("0"));
    setStatusText(1, name);

    const bool wasOpen = comPort_->isOpen();
    if (name == comPort_->portName() && wasOpen) {
        addLogLine(kPortIsAlreadyOpened.arg(name));
    } else {
        // A different port is asked for: the open one is closed and logged first, because the port
        // object holds one port at a time.
        if (wasOpen) {
            const QString old = comPort_->portName();
            comPort_->close();
            addLogLine(kPortIsClosed.arg(old));
        }
        bool opened = false;
        QString message;
        // An empty or blank name is not tried; the error box says that no port is chosen.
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
        if (comPort_->isNetwork())
            RecentNetworkPorts::add(name);
        addLogLine(kPortIsOpened.arg(name));
    }
    WriteSetting(setting::ComEnable, QStringLiteral("1"));
    showPortState();
    return true;
}

bool TMainForm::PortOn()
{
    // The port used is the override when one is set, otherwise the Com setting.
    return applyPortState(true, comPortName());
}

void TMainForm::PortOff()
{
    applyPortState(false, comPortName());
}

// The settings dialog's hidden box is updated only if that dialog has been created. When opening
// fails, ComEnable stays "0", because OpenComPort wrote it before trying.
bool TMainForm::applyPortState(bool enabled, const QString &name)
{
    if (settingsDialog_)
        settingsDialog_->CheckBox1->setChecked(enabled);
    if (enabled) {
        WriteSetting(setting::ComEnable, QStringLiteral("1"));
        if (!OpenComPort(name))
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

// An empty path clears the override, so comPortName falls back to the setting; the dialog and
// panel 1 are left as they are in that case.
void TMainForm::setPortOverride(const QString &path)
{
    portOverride_ = path;
    if (settingsDialog_ && !path.isEmpty())
        settingsDialog_->ComboBox1->showPort(path);
    // The port the next command opens, before it is opened.
    if (!path.isEmpty())
        setStatusText(1, path);
}

QString TMainForm::comPortName() const
{
    return portOverride_.isEmpty() ? ReadSetting(setting::Com) : portOverride_;
}

// Created and translated on first use, then kept and reused for every later call.
TForm2 *TMainForm::settingsDialog()
{
    if (!settingsDialog_) {
        settingsDialog_ = new TForm2(*this, this);
        TranslateWindow(settingsDialog_, QStringLiteral("Settings.lng"));
    }
    return settingsDialog_;
}

void TMainForm::deviceRemovalPending()
{
    // As a device removal: the port is closed, without a log line or a
    // status change. The next command opens it again.
    comPort_->close();
}

void TMainForm::SendByte(uint8_t byte)
{
    transport().SendByte(byte);
}

void TMainForm::SendBytes(const uint8_t *data, int count)
{
    transport().SendBytes(data, count);
}

void TMainForm::WaitMs(int ms)
{
    transport().WaitMs(ms);
}

uint32_t TMainForm::TickCount()
{
    return transport().now();
}

// Delegates to the transport, so the transport alone decides how the start value and the clock are
// compared.
bool TMainForm::TimeElapsed(uint32_t start, uint32_t ms)
{
    return transport().TimeElapsed(start, ms);
}

// ---------------------------------------------------------------- transfer threads

void TMainForm::RunBootThread()
{
    // A firmware update is not started while the counter shows a transfer thread running.
    if (TransferThreads != 0)
        return;
    TransferThreads = 1;
    BootThreadRef = BootThread::start(*this, this);
    // Connected with this window as context, so transferThreadEnded runs on the UI thread after
    // the thread finishes.
    connect(BootThreadRef.data(), &QThread::finished, this, [this] { transferThreadEnded(false); });
}

void TMainForm::RunCfgThread()
{
    // Sets the counter to 1 without looking at it first.
    TransferThreads = 1;
    CfgThreadRef = CfgThread::start(*this, this);
    connect(CfgThreadRef.data(), &QThread::finished, this, [this] { transferThreadEnded(true); });
}

void TMainForm::transferThreadEnded(bool cfgThread)
{
    // Never below 0, or no firmware update could start again.
    TransferThreads = std::max(0, TransferThreads - 1);
    if (cfgThread)
        setTransferCommandsEnabled(true);
    // After either thread ends, the port is switched off, and that also writes ComEnable as "0".
    PortOff();
}

// The flag is kept because updateCommandAvailability reapplies it, and the active window can then
// disable some of these commands again. Null actions are skipped.
void TMainForm::setTransferCommandsEnabled(bool enabled)
{
    transferCommandsEnabled_ = enabled;
    for (QAction *a : {Update1, ReadDevice1, WriteDevice1, ToolButton13, ToolButton12, ToolButton9, CompareWithDevice1})
        if (a)
            a->setEnabled(enabled);
    updateCommandAvailability();
}

// Example: the active configurator does not offer WriteDevice and gives no reason, so WriteDevice1
// and ToolButton13 are disabled and their tips read the kNotOffered text with that model's
// caption. With no active configurator, only enabledOtherwise decides.
void TMainForm::updateCommandAvailability()
{
    using Op = ConfiguratorInterface::Operation;
    ConfiguratorInterface *c = activeConfigurator();
    // A command the active window does not offer is disabled, and says why
    // where the installer looks: its tool tip and the status bar.
    const auto apply = [c](QAction *a, Op op, bool enabledOtherwise) {
        // The usual tips are recorded once per action. An empty string is stored for a tip made
        // from the text, because setting an empty tip makes QAction build one from the current
        // text again.
        if (!a->property(kUsualToolTip).isValid()) {
            // A tool tip the action makes of its text is left to follow the text.
            a->setProperty(kUsualToolTip, hasOwnToolTip(a) ? a->toolTip() : QString());
            a->setProperty(kUsualStatusTip, a->statusTip());
        }
        QString reason;
        if (c && !c->offers(op)) {
            reason = c->unavailableReason(op);
            if (reason.isEmpty())
                reason = kNotOffered.arg(QString::fromLatin1(deviceMenuItem(c->model()).caption));
        }
        a->setEnabled(reason.isEmpty() && enabledOtherwise);
        a->setToolTip(reason.isEmpty() ? a->property(kUsualToolTip).toString() : reason);
        a->setStatusTip(reason.isEmpty() ? a->property(kUsualStatusTip).toString() : reason);
    };
    apply(WriteDevice1, Op::WriteDevice, transferCommandsEnabled_);
    apply(ToolButton13, Op::WriteDevice, transferCommandsEnabled_);
    apply(FileOpen1, Op::LoadFromFileBuffer, true);
    apply(FileSave1, Op::StoreToFileBuffer, true);
    apply(FileSaveAs1, Op::StoreToFileBuffer, true);
    apply(CompareWithFile1, Op::Compare, true);
    apply(CompareWithDevice1, Op::Compare, transferCommandsEnabled_);
    apply(ToolButton14, Op::PrintReport, true);
}

// Puts the recorded tips back and drops the properties, so the next updateCommandAvailability
// records the tips afresh, for example after the texts change.
void TMainForm::restoreUsualTips()
{
    for (QAction *a : {WriteDevice1, ToolButton13, FileOpen1, FileSave1, FileSaveAs1, CompareWithFile1,
                       CompareWithDevice1, ToolButton14}) {
        if (!a || !a->property(kUsualToolTip).isValid())
            continue;
        a->setToolTip(a->property(kUsualToolTip).toString());
        a->setStatusTip(a->property(kUsualStatusTip).toString());
        a->setProperty(kUsualToolTip, QVariant());
        a->setProperty(kUsualStatusTip, QVariant());
    }
}

void TMainForm::showProgramTexts()
{
    // Text, tool tip and status tip are set together, since the toolbar buttons show their hint in
    // both places.
    const auto hint = [](QAction *a, const QString &command, const QString &text) {
        a->setText(command);
        a->setToolTip(text);
        a->setStatusTip(text);
    };
    hint(ToolButton10, kConnectCommand, kConnectHint);
    hint(ToolButton11, kDisconnectCommand, kDisconnectHint);
    // The read and write buttons take their command text from the menu actions as those read at
    // this moment.
    hint(ToolButton12, ReadDevice1->text(), kReceiveConfigHint);
    hint(ToolButton13, WriteDevice1->text(), kSendConfigHint);
    hint(ToolButton14, kReportCommand, kReportHint);
    ToolBar2->setWindowTitle(kToolBarTitle);
    showPortState();
    if (RecentFiles1)
        rebuildRecentFilesMenu();
}

void TMainForm::showPortState()
{
    setStatusText(2, comPort_->isOpen() ? kConnected.text() : kDisconnected.text());
}

void TMainForm::stopTransferThreads()
{
    // Each running thread is asked to stop and waited for; a QPointer that has turned null is
    // skipped.
    for (TransferThread *t : {static_cast<TransferThread *>(BootThreadRef.data()),
                              static_cast<TransferThread *>(CfgThreadRef.data())}) {
        if (t && t->isRunning())
            t->stopAndWait();
    }
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    followEmptyArea(watched, event);
    auto *sub = qobject_cast<QMdiSubWindow *>(watched);
    // Closing a child window first asks about unsaved changes, unless that was already answered
    // for all of them. A refused close is ignored and goes no further; an accepted one stops a
    // running configuration thread before the window goes.
    if (event->type() == QEvent::Close && sub) {
        if (!unsavedChangesAnswered_ && !confirmUnsavedChanges(sub)) {
            event->ignore();
            return true;
        }
        if (CfgThreadRef && CfgThreadRef->isRunning())
            CfgThreadRef->stopAndWait();
    }
    // A configurator's own mark changed (never the frame's, which follows it).
    if (event->type() == QEvent::ModifiedChange && !sub)
        updateDocumentTitle();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FirmwareStep()
{
    // Skipped while showProgressWindow lets paint events through, so no transfer step runs inside
    // that event loop.
    if (PaintOnly)
        return;
    ConfiguratorInterface *c = activeConfigurator();
    if (c && c->offers(ConfiguratorInterface::Operation::FirmwareStep))
        c->SendFirmwareBlock();
}

void TMainForm::ConfigSendStep()
{
    if (PaintOnly)
        return;
    // The MDI area belongs to the UI thread: look the configurator up there,
    // run its step here.
    ConfiguratorInterface *c = nullptr;
    // c is captured by reference and read right after runOnUiThread, so the lookup must have run
    // by then.
    runOnUiThread(this, [this, &c] {
        ConfiguratorInterface *active = activeConfigurator();
        if (active && active->offers(ConfiguratorInterface::Operation::ConfigSendStep))
            c = active;
    });
    if (c)
        c->ConfigSendStep();
}

void TMainForm::showTransferMessage(const QString &text)
{
    modalUi().message(this, QString(), text, ModalUi::Icon::Information, ModalUi::Ok);
}

void TMainForm::showProgressWindow(int maximum)
{
    // The progress window restarts at zero with the new maximum every time it is shown.
    Form1->ProgressBar1->setRange(0, maximum);
    Form1->ProgressBar1->setValue(0);
    Form1->ProgressBar1->setVisible(true);
    Form1->show();
    Form1->raise();
    // A window just shown is painted once the window system has exposed it,
    // which needs the event loop; the sends and waits that follow keep it
    // away. Let only window-system and paint events through now: no input,
    // timers or port notifications, and no byte reaches a handler. Later
    // positions paint themselves (the bar repaints at once when shown).
    const QScopedValueRollback paintOnly(PaintOnly, true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    Form1->repaint();
}

void TMainForm::showReadProgress(int received, int total)
{
    // A finished read (received reaching total) or one with no total hides the bar and resets the
    // clock. Example: total 8192, received 0 starts the clock; 4096 arriving after
    // kReadProgressDelayMs shows the bar at 4096 of 8192.
    if (total <= 0 || received >= total) {
        readSince_.invalidate();
        ReadProgress->hide();
        return;
    }
    if (received == 0 || !readSince_.isValid())
        readSince_.start();
    // A short read is over before a bar would mean anything.
    if (readSince_.elapsed() < kReadProgressDelayMs)
        return;
    ReadProgress->setRange(0, total);
    ReadProgress->setValue(received);
    ReadProgress->show();
}

void TMainForm::advanceTransferProgress(int value)
{
    Form1->advance(value);
}

// ---------------------------------------------------------------- commands

void TMainForm::ReadDevice1Click()
{
    readDevice(ConfiguratorInterface::ReadTarget::Window);
}

void TMainForm::readDevice(ConfiguratorInterface::ReadTarget target)
{
    // The active configurator can stop the read before the port is opened; with no configurator
    // open, the read goes ahead.
    if (ConfiguratorInterface *c = activeConfigurator(); c && !c->prepareRead(target))
        return;
    if (!PortOn())
        return;
    // The pauses before and after the text command are part of the exchange, and the response
    // timer starts only after the second pause.
    WaitMs(50);
    SendBytes(QByteArrayLiteral("\n\rReadDevice\n\r"));
    WaitMs(100);
    ConfiguratorInterface *c = activeConfigurator();
    if (c && c->offers(ConfiguratorInterface::Operation::ResponseTimerOnRead))
        c->startResponseTimer();
}

void TMainForm::ToolButton13Click()
{
    // A window without a write of its own opens no port for one.
    if (ConfiguratorInterface *active = activeConfigurator();
        !active || !active->offers(ConfiguratorInterface::Operation::WriteDevice))
        return;
    if (!PortOn())
        return;
    WaitMs(100);
    // The configurator may have closed meanwhile; look again.
    ConfiguratorInterface *c = activeConfigurator();
    if (c && c->offers(ConfiguratorInterface::Operation::WriteDevice))
        c->WriteDevice();
}

void TMainForm::Update1Click()
{
    ConfiguratorInterface *c = activeConfigurator();
    if (c && c->offers(ConfiguratorInterface::Operation::UpdateFirmware))
        c->UpdateFirmware();
}

void TMainForm::ToolButton14Click()
{
    ConfiguratorInterface *c = activeConfigurator();
    if (c && c->offers(ConfiguratorInterface::Operation::PrintReport))
        c->PrintReport();
}

void TMainForm::Setup1Click()
{
    settingsDialog()->exec();
    QtModalUi::returnFocus(this);
}

void TMainForm::ToolButton10Click()
{
    PortOn();
}

void TMainForm::ToolButton11Click()
{
    PortOff();
}

void TMainForm::Clear1Click()
{
    RichEdit1->clearPane();
    pipeline_.clearLog();
}

void TMainForm::RichEdit1KeyPress(const QString &text)
{
    // Typed text is sent one Latin-1 byte at a time; QString::toLatin1 turns characters outside
    // Latin-1 into '?'.
    const QByteArray bytes = text.toLatin1();
    for (char ch : bytes)
        SendByte(uint8_t(ch));
}

void TMainForm::Timer1Timer()
{
    // While a notification is being handled, including a nested event loop inside one, the timer
    // keeps running and tries again on the next tick.
    if (InRxChar)
        return;
    Timer1->stop();
    PortOff();
}

void TMainForm::FileExit1Execute()
{
    close();
}

void TMainForm::HelpAbout1Execute()
{
    AboutBox->exec();
    QtModalUi::returnFocus(this);
}

// ---------------------------------------------------------------- files

QString TMainForm::configFolder()
{
    return userConfigDir();
}

QString TMainForm::fileDialogFolder() const
{
    // The folder last used is offered again only while it still exists as a directory; otherwise
    // the user configuration folder is offered.
    if (!lastFileFolder_.isEmpty() && QFileInfo(lastFileFolder_).isDir())
        return lastFileFolder_;
    return configFolder();
}

void TMainForm::FileOpen1Execute()
{
    const QString name = modalUi().openFileName(this, kOpenCaption, fileDialogFolder(), kConfigFilter);
    if (name.isEmpty())
        return;
    lastFileFolder_ = QFileInfo(name).absolutePath();
    openConfigurationFile(name);
}

// Opens and reads the file, checks its length and contents against the active model, asks about
// unsaved changes, then copies it into FileBuffer and lets the configurator load it. The copy into
// FileBuffer is made whether or not a window loads it.
void TMainForm::openConfigurationFile(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        modalUi().message(this, QString(), kCannotOpen.arg(name, file.errorString()), ModalUi::Icon::Error, ModalUi::Ok);
        return;
    }
    // One byte more than the buffer holds tells a longer file from one that fits.
    const QByteArray data = file.read(FileBuffer.size() + 1);
    if (file.error() != QFileDevice::NoError) {
        modalUi().message(this, QString(), kCannotRead.arg(name, file.errorString()), ModalUi::Icon::Error, ModalUi::Ok);
        return;
    }
    ConfiguratorInterface *c = activeConfigurator();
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
    if (takes && !confirmUnsavedChanges(mdiArea_->currentSubWindow()))
        return;
    // Bytes past the file's end keep what the buffer held.
    std::copy(data.cbegin(), data.cbegin() + std::min(data.size(), FileBuffer.size()), FileBuffer.begin());
    if (loads)
        c->LoadFromFileBuffer();
    if (takes) {
        RecentFiles::add(name);
        rebuildRecentFilesMenu();
    }
}

QString TMainForm::proposedFileName() const
{
    // What the configuration is, and when it was made: "Stork 2026-12-16.ncfg".
    const ConfiguratorInterface *c = activeConfigurator();
    // With no configurator open, the document name takes the place of the model caption.
    const QString what = c ? QString::fromLatin1(deviceMenuItem(c->model()).caption) : documentName();
    return QStringLiteral("%1 %2.%3").arg(what, QDate::currentDate().toString(Qt::ISODate), kConfigSuffix);
}

void TMainForm::FileSave1Execute()
{
    saveConfiguration(false);
}

void TMainForm::FileSaveAs1Execute()
{
    saveConfiguration(true);
}

bool TMainForm::saveConfiguration(bool askName)
{
    // "1" is the unnamed marker from the constructor. Save As, or an unnamed configuration, goes
    // through the save dialog.
    const bool named = CurrentFileName != QLatin1String("1");
    QString name = CurrentFileName;
    if (askName || !named) {
        // A named configuration is offered under its current name, and an unnamed one under
        // proposedFileName, both in the folder fileDialogFolder returns.
        const QString proposed = QDir(fileDialogFolder()).filePath(named ? CurrentFileName : proposedFileName());
        name = modalUi().saveFileName(this, kSaveAsCaption, proposed, kConfigFilter, kConfigSuffix);
        if (name.isEmpty())
            return false;
        lastFileFolder_ = QFileInfo(name).absolutePath();
        if (QFileInfo::exists(name)) {
            const int answer = modalUi().message(this, QString(), kSaveOverwrite,
                                                 ModalUi::Icon::Question,
                                                 ModalUi::Yes | ModalUi::No | ModalUi::Cancel);
            // Only Yes overwrites an existing file; No and Cancel both return without saving.
            if (answer != ModalUi::Yes)
                return false;
        }
    }

    ConfiguratorInterface *c = activeConfigurator();
    // A configurator that could not build its image has said why; nothing is written.
    if (c && c->offers(ConfiguratorInterface::Operation::StoreToFileBuffer) && !c->StoreToFileBuffer())
        return false;
    int size = 0;
    // With no configurator open, size stays 0 and the file is written with no bytes.
    if (c)
        size = c->model() == Model::Osprey ? kOspreyFileSize : kFileSize;

    // Written beside the old file and renamed over it, so a failed save
    // (a full disk too) leaves the old file as it was.
    QString error, reason;
    if (!writeFileAtomically(name, FileBuffer.left(size), &error, &reason)) {
        modalUi().message(this, QString(), kCannotSave.arg(name, reason), ModalUi::Icon::Error, ModalUi::Ok);
        return false;
    }
    // The file name is kept only when it came from the dialog.
    if (askName || !named)
        CurrentFileName = name;
    // Only a configurator that built the image is marked unmodified and listed among the recent
    // files.
    if (c && c->offers(ConfiguratorInterface::Operation::StoreToFileBuffer)) {
        c->markUnmodified();
        RecentFiles::add(name);
        rebuildRecentFilesMenu();
    }
    updateDocumentTitle();
    return true;
}

// ---------------------------------------------------------------- closing

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Asks once for all child windows; the flag stops eventFilter from asking again for each
    // window as it closes.
    if (!confirmClosingConfigurators()) {
        event->ignore();
        return;
    }
    const QScopedValueRollback answered(unsavedChangesAnswered_, true);
    WriteSetting(setting::FileName, CurrentFileName);
    storePlacement();
    // Threads stop before the child windows close and the port closes, so no transfer is left
    // using either one.
    stopTransferThreads();
    Timer1->stop();
    CloseAllConfigurators();
    Form1->hide();
    comPort_->close();
    event->accept();
}

} // namespace aviary
