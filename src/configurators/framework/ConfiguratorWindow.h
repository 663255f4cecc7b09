#pragma once
// The MDI child window of one device model. It holds what every model
// shares: the tab with the page tree and the pages, the firmware tab, the
// response timer, the tables, the byte machine of the model's exchange,
// the default configuration, the file hand-over and closing.
//
// A model's window derives from this, builds its pages in its constructor
// with the helpers below (object names as the language files know them) and
// ends it with finishSetUp(). Controls are tied to the configuration value
// by object name through the model's layout: imageFromControls collects the value
// from the widgets and encodes it, showImage decodes and shows it.
#include "ChangeTracker.h"
#include "ConfigDiff.h"
#include "ConfiguratorInterface.h"
#include "ExchangeObserver.h"
#include "Layout.h"
#include "TableColumn.h"
#include "WriteWaiting.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QMutex>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace aviary {

class ConfigExchange;
class ConfigGrid;
class ConfiguratorHost;
class DeviceSession;
class WindowLine;
class WindowSessionReport;
struct SessionResult;
class FixedTableModel;
class PageTree;
class Transport;
class PanelClock;

struct ConfiguratorTraits {
    Model model = Model::Lark;
    QString formName;          // object name, the language files' window name ("Lark_cfg")
    QString caption;           // window title ("Lark cconfiguration")
    QString configTabCaption;  // TabSheet1 ("Lark Configuration")
    QString defaultConfigFile; // in "DefaultConfig" ("Lark_Default.ncfg"); empty: none
    bool reportBadDefault = false; // "Wrong Default configuration data" (Finch, Osprey)
    // false: a window for firmware updates only (Puffin): no configuration
    // tab, page tree or pages, only the firmware tab.
    bool configurationTab = true;
    // The write waits for the device's answer on the write thread (Finch,
    // Osprey): the window supplies its send sequence (threadedWrite).
    bool writesOnThread = false;
    // The bootloader is reached over USB (Finchv2): an update needs no serial port.
    bool firmwareOverUsb = false;
};

// What a send sequence may use on the write thread. Every window operation
// goes to the UI thread through onUi, which waits for it; the UI thread
// keeps handling received bytes while the sequence polls.
class WriteThreadSteps
{
public:
    explicit WriteThreadSteps(ConfiguratorHost &host);

    Transport &transport() const;
    // Milliseconds since the sequence started, on the host's clock.
    qint64 nowMs() const;
    // Waits ms on the host's clock.
    void poll(int ms) const;
    // The window is closing or the program ending: give up.
    bool stopping() const;
    void advanceProgress(int value) const;
    void onUi(const std::function<void()> &f) const;
    // The four above, and the log pane, as a blocking write waits with them.
    WriteWaiting waiting() const;

private:
    ConfiguratorHost &host_;
    uint32_t start_;
};

class ConfiguratorWindow : public QWidget, public ConfiguratorInterface, public ExchangeObserver
{
    Q_OBJECT
public:
    ~ConfiguratorWindow() override;

    // ConfiguratorInterface
    Model model() const override { return traits_.model; }
    bool offers(Operation op) const override;
    bool ReceiveByte(uint8_t byte) override;
    void loadFromFileBuffer() override;
    bool storeToFileBuffer() override;
    void startResponseTimer() override;
    void writeDevice() override;
    void updateFirmware() override;
    // One firmware step. A serial transfer under way ends as failed when the
    // port has closed under it or no "ACK" came within the limit.
    bool sendFirmwareBlock() override;
    static constexpr int kFirmwareAckLimitMs = 20000;
    // How long the port stays open after a read's answer.
    static constexpr int kPortCloseDelayMs = 100;
    void setFirmwareAckLimit(int ms) { firmwareAckLimitMs_ = ms; } // tests shorten it
    // The write thread's step: runs the send sequence writeDevice left, then
    // closes the progress window, shows how it ended and ends the thread.
    void ConfigSendStep() override;
    // Read Device and Compare with Device run on the window's device session.
    bool readDevice(ReadTarget target) override;
    void portLost() override;
    void compareWithFile(const QByteArray &fileBytes, const QString &fileName) override;

    // What differs between two plain images of the model, each row with
    // the title of the page that shows it.
    QVector<ConfigDifference> differencesOf(const QByteArray &imageA, const QByteArray &imageB) const;
    // Unsaved edits: the configuration shown against the one last read,
    // opened, saved or written (edits being typed included). The window's
    // windowModified follows as the installer edits.
    bool isModified() override;
    void markUnmodified() override;
    // The window's start-up, once the main window has translated it: the
    // default configuration is loaded and the current file name becomes "1"
    // (windows with a configuration only). Runs once.
    void startUp() override;
    // The file name beside the configuration tab's caption, with "*" while modified.
    void showDocumentName(const QString &name) override;
    // The texts the window takes from the program's texts follow the language.
    void languageChanged() override;

    // The image from the controls and tables, with its checksum; nullopt
    // (after a message naming the field) when a text cannot be converted.
    std::optional<QByteArray> imageFromControls();
    // Fills the controls and tables from a plain image.
    void showImage(const QByteArray &plainImage);
    void hidePages();
    void endFirmwareUpdate();

    // The configuration value the controls hold now, and showing one.
    ConfigValue collectValue() const;
    void showValue(const ConfigValue &value);

    const Layout &layout() const { return layout_; }
    ConfigExchange &exchange() { return *exchange_; }
    PageTree &pageTree() { return *pages_; }
    bool isClosed() const { return closed_; }
    // The device clock of a model that has one (null otherwise).
    PanelClock *panelClock() const { return clock_; }
    // A read, write or firmware update of this window waits for the device
    // or a transfer thread runs, or its device session has a run under way.
    bool exchangeUnderWay() const;

    // showSelectedPage and onResponseTimeout, as the controls call them.
    void showSelectedPage();
    void onResponseTimeout();

    // ExchangeObserver
    void logLine(const QString &line) override;
    void showMessage(const QString &text, MessageKind kind) override;
    void versionReceived(const QString &version) override;
    void imageReceived(const QByteArray &plainImage) override;
    void imageRejected() override;
    void imageProgress(int received, int total) override;
    void openProgress(int maximum) override;
    void closeProgress() override;
    void startResponseTimer(int ms) override;
    void stopResponseTimer() override;
    void restartResponseTimer() override;
    void startPortCloseTimer() override;
    void closePort() override;
    void clockReceived(const QByteArray &record) override;
    void startClockTimer(int ms) override;
    void stopClockTimer() override;
    void firmwareProgress(int sent) override;
    void firmwareEnded(FirmwareEnd reason) override;
    void writeAcknowledged() override;
    void answerIgnored(const QString &line) override;

protected:
    ConfiguratorWindow(const ConfiguratorTraits &traits, const Layout &layout, QWidget *parent = nullptr);

    // Building the pages.
    QTreeWidgetItem *addTreeNode(const QString &text, int key, QTreeWidgetItem *parent = nullptr);
    // A page group box, hidden until its node is chosen.
    QGroupBox *addPage(int key, const QString &objectName, const QString &title);
    // A fixed table (objectName as in the layout, "ClientDataSet1") shown in
    // a grid; its rows start as the layout's default rows.
    ConfigGrid *addTable(const QString &tableName, const QString &gridName, const QList<TableColumn> &columns,
                         QWidget *parent);
    FixedTableModel *table(const QString &tableName) const;
    // The item list of a field of the layout (a combo box's items).
    QStringList itemsOf(const QString &fieldKey) const;
    // The device clock (Timer2 starts running now); its controls are placed
    // with PanelClock::createControls.
    PanelClock *addPanelClock();

    // Ends construction: first page shown, tree expanded, edits watched.
    void finishSetUp();
    // After the default configuration has filled a new window, before it
    // counts as unmodified (settings that fill a new configuration).
    virtual void newConfigurationShown() {}

    // The value a plain image shows; a model whose image leaves some values
    // as they are (Osprey) decodes onto the value shown now.
    virtual ConfigValue valueOfImage(const QByteArray &plainImage);

    // Model rules run after a value has been shown (e.g. a protocol choice
    // that enables and disables controls).
    virtual void afterShowValue() {}

    // The write of a model that waits on the write thread: the sequence is
    // handed the plain image imageFromControls built and runs on that thread; it
    // returns the message box to show when it ends and a log line (either
    // may be empty).
    struct ThreadedWriteEnd {
        QString message;
        QString logLine;
        bool written = false; // the device took the whole configuration
    };
    struct ThreadedWrite {
        int progressMaximum = 0;
        std::function<ThreadedWriteEnd(const WriteThreadSteps &)> sequence;
    };
    virtual std::optional<ThreadedWrite> threadedWrite(const QByteArray &plainImage)
    {
        Q_UNUSED(plainImage)
        return std::nullopt;
    }

    // The item a combo box of codes shows for a code none of its items has.
    virtual QString unknownCodeText(const FieldDescriptor &field, int code) const;

    ConfiguratorHost &host() const { return host_; }
    QTabWidget *pageControl() const { return pageControl_; }
    QWidget *configTab() const { return configTab_; }
    QWidget *firmwareTab() const { return firmwareTab_; }
    QTimer *responseTimer() const { return responseTimer_; }

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // onClosing: Devices menu reset, closed_ set, a running update stopped.
    virtual void onClosing();

private:
    QElapsedTimer ackWait_; // since the last block went out
    int firmwareAckLimitMs_ = kFirmwareAckLimitMs;

    void loadDefaultConfiguration();
    // The page tree at least as wide as its nodes' texts.
    void fitPageTree();
    void commitPendingEdits();
    void reportConversionFailure(const QVector<FieldError> &errors);
    QWidget *controlOf(const FieldError &error) const; // the box or grid that shows the field
    QWidget *controlOf(const QString &table, const QString &control) const;
    QString pageTitleOf(const QWidget *control) const;
    void showAsTheWindowDoes(ConfigDifference &difference, QWidget *control) const;
    void showControl(QWidget *control);
    void setFirmwareTabShown(bool shown);
    void setupTabOrder();
    void startThreadedWrite(ThreadedWrite write);
    // Verify after writing: once the device has taken the configuration,
    // read it back (after the write thread's end has closed the port, for
    // the models that write on one) and compare it with what was sent.
    void verifyWhenLineIsFree();
    void startVerifyRead();
    void reportVerify(const QVector<ConfigDifference> &differences);
    // A session read has ended: a Read Device shows what it brought, a
    // Compare with Device lists what differs.
    void readEnded(const SessionResult &result);
    // exchangeUnderWay() leaving out a frame still marked as coming in: a
    // request is out, a write or update is under way, or the session has a run.
    bool exchangeStarted() const;
    // A message box of this window, after those still open or waiting.
    void tell(const QString &text, MessageKind kind);
    // Unsaved edits.
    bool tracksChanges() const;
    void watchEdits();
    void takeUnmodifiedState();
    void writeCompleted();
    void refreshModifiedMark();
    void showConfigTabCaption();

    ConfiguratorTraits traits_;
    const Layout &layout_;
    ConfiguratorHost &host_;
    std::unique_ptr<ConfigExchange> exchange_;

    QTabWidget *pageControl_ = nullptr; // TPageControl1
    QWidget *configTab_ = nullptr;
    QWidget *firmwareTab_ = nullptr;
    QLabel *firmwareCaption_ = nullptr;
    QProgressBar *firmwareProgressBar_ = nullptr;
    QTreeWidget *pageTreeView_ = nullptr;
    QSplitter *pageSplitter_ = nullptr; // the page tree beside the pages
    QScrollArea *pageArea_ = nullptr;
    QVBoxLayout *pageLayout_ = nullptr;
    QTimer *responseTimer_ = nullptr;
    PageTree *pages_ = nullptr;
    PanelClock *clock_ = nullptr;
    QList<QWidget *> pageOrder_;

    bool closed_ = false;
    bool startedUp_ = false;

    // Read Device and Compare with Device: the session and its line over the
    // main window's port, declared so that the session goes first.
    std::unique_ptr<WindowLine> line_;
    std::unique_ptr<WindowSessionReport> report_;
    std::unique_ptr<DeviceSession> session_;
    std::optional<QByteArray> comparison_; // the window's image a Compare with Device holds the device's against

    // Where the image a verify's read back brings goes besides the window.
    enum class PendingRead { None, Verify };
    PendingRead pendingRead_ = PendingRead::None;
    QByteArray comparedImage_;               // what was sent (Verify)
    std::optional<QByteArray> verifyImage_;  // what the write under way sends, when it is to be verified
    bool verifyDue_ = false;                 // the device confirmed that write
    bool quietReceived_ = false;             // no "Configuration was received" box for a read back
    QList<std::pair<QString, MessageKind>> queuedMessages_; // boxes waiting for the one open
    bool telling_ = false;                                  // a box of this window is open

    QMutex writeMutex_; // the sequence is handed from the UI thread to the write thread
    std::function<ThreadedWriteEnd(const WriteThreadSteps &)> pendingWrite_;

    ChangeTracker changes_;
    QTimer *modifiedCheck_ = nullptr;   // one comparison for a burst of edits
    QString documentName_;              // empty until the main window names it
    std::optional<QByteArray> imageBeingWritten_;
};

} // namespace aviary
