#include "ConfiguratorWindow.h"

#include "ConfigExchange.h"
#include "ConfigFile.h"
#include "DeviceSession.h"
#include "ConfigGrid.h"
#include "EditBoxWidth.h"
#include "ConfiguratorHost.h"
#include "FieldCheckBinding.h"
#include "FirmwareSender.h"
#include "FixedTableModel.h"
#include "ImageKeys.h"
#include "ModalUi.h"
#include "MsClock.h"
#include "PageTree.h"
#include "PanelClock.h"
#include "ProgramText.h"
#include "Settings.h"
#include "TypingLimit.h"
#include "WidgetWindow.h"
#include "WindowLine.h"
#include "WindowSessionReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace aviary {

namespace {

const ProgramText kFirmwareTab("FirmwareTab", "Firmware");
const ProgramText kUpdatingProgress("UpdatingProgress", "Updating progress");
const ProgramText kNoKeyDefault("ImageKeyMissingDefault", "The image key for %1 is missing; the default configuration was not read");
const ProgramText kNoKeyFile("ImageKeyMissingFile", "The image key for %1 is missing; the file was not read");
const ProgramText kNoKeyWrite("ImageKeyMissingWrite", "The configuration cannot be sent: the image key for %1 is missing.");
const ProgramText kWrongDefault("WrongDefaultConfigurationData", "Wrong Default configuration data");
const ProgramText kWrongConfigurationData("WrongConfigurationData", "Wrong configuration data");
const ProgramText kInvalidValueCaption("InvalidValueCaption", "Invalid value");
const ProgramText kCannotBeUsed("ConfigurationCannotBeUsed", "The configuration cannot be used as it stands:");
const ProgramText kErrorRow("FieldErrorRow", ", row %1");
const ProgramText kErrorPage("FieldErrorPage", " (page \"%1\")");
const ProgramText kUnknownCode("UnknownCode", "Unknown (0x%1)");
const ProgramText kCompareWithFileCaption("CompareWithFileCaption", "Compare with File");
const ProgramText kCompareWithDeviceCaption("CompareWithDeviceCaption", "Compare with Device");
const ProgramText kThisWindow("CompareThisWindow", "This window");
const ProgramText kDeviceSide("CompareDevice", "Device");
const ProgramText kWrittenSide("CompareWritten", "Written");
const ProgramText kVerifyCaption("VerifyCaption", "Verify after writing");
const ProgramText kReadingBack("VerifyReadingBack", "Reading the configuration back to verify it");
const ProgramText kVerified("Verified", "Verified");
const ProgramText kSentAndVerified("SentAndVerified", "Configuration was sent and verified");
const ProgramText kVerifyFailed("VerifyFailed", "Verify failed");
const ProgramText kVerifyFailedLog("VerifyFailedLog", "Verify failed: the device holds other values than written in %1 field(s)");
const ProgramText kVerifyDifferenceLog("VerifyDifferenceLog", "  %1%2: written %3, stored %4");
const ProgramText kVerifyFailedSummary("VerifyFailedSummary",
                                       "Verify failed: the configuration was sent, but the device holds something else "
                                       "in these fields.");
const ProgramText kVerifyNotReadBack("VerifyNotReadBack", "Verify failed: the configuration could not be read back");
const ProgramText kSentNotVerified("SentNotVerified",
                                   "Configuration was sent, but reading it back to verify it failed: %1");
const ProgramText kFirmwareFilter("FirmwareFilesFilter", "Firmware files (*.enc)");
const ProgramText kFileErrorCaption("FileErrorCaption", "File Error");
const ProgramText kFileError("FileError", "Can't perform one of the following file operations: Open, Seek, Read, Close.");
const ProgramText kLineLost("FirmwareLineLost", "The line to the device was lost before the whole file was sent");
const ProgramText kNoAck("FirmwareNoAck", "The device stopped answering: no \"ACK\" within %1 s");
const ProgramText kFirmwareComplete("FirmwareUpdateComplete", "Firmware update complete");
const ProgramText kUpdateFailure("UpdateFailure", "Update failure");
const ProgramText kUpdateFailureReset("UpdateFailureReset", "Update failure: the device reset before the whole file was sent");

QVariant toVariant(const FieldValue &value)
{
    return std::visit([](const auto &v) { return QVariant::fromValue(v); }, value);
}

std::optional<FieldValue> fromVariant(const QVariant &value, ValueKind kind)
{
    switch (kind) {
    case ValueKind::Check:
        return FieldValue(value.toBool());
    case ValueKind::Index:
    case ValueKind::Integer:
        return FieldValue(value.toInt());
    case ValueKind::Text:
        return FieldValue(value.toString());
    }
    return std::nullopt;
}

// A combo box of codes (ItemCode): the items of the field, and at most one
// more for a code none of them has, which carries that code.
void showCode(QComboBox *combo, const FieldDescriptor &spec, int code, const QString &unknownText)
{
    while (combo->count() > spec.items.size())
        combo->removeItem(combo->count() - 1);
    int item = spec.itemOfCode(code);
    if (item < 0) {
        combo->addItem(unknownText, code);
        item = combo->count() - 1;
    }
    combo->setCurrentIndex(item);
}

FieldValue codeOf(const QComboBox *combo, const FieldDescriptor &spec)
{
    const int item = combo->currentIndex();
    if (item < 0)
        return spec.defaultValue; // nothing chosen yet: a new configuration
    if (item < spec.codes.size())
        return FieldValue(spec.codes[item]);
    return FieldValue(combo->itemData(item).toInt());
}

// Puts widget at the top of its cell in layout or in a layout inside it.
bool alignTop(QLayout *layout, QWidget *widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) {
            item->setAlignment(item->alignment() | Qt::AlignTop);
            layout->invalidate();
            return true;
        }
        if (item->layout() && alignTop(item->layout(), widget))
            return true;
    }
    return false;
}

QString withoutColon(QString label)
{
    label = label.trimmed();
    if (label.endsWith(QLatin1Char(':')))
        label.chop(1);
    return label;
}

} // namespace

ConfiguratorWindow::ConfiguratorWindow(const ConfiguratorTraits &traits, const Layout &layout, QWidget *parent)
    : QWidget(parent), traits_(traits), layout_(layout), host_(ConfiguratorHost::current()), changes_(layout)
{
    setObjectName(traits_.formName);
    setWindowTitle(traits_.caption);
    setAttribute(Qt::WA_DeleteOnClose);

    exchange_ = std::make_unique<ConfigExchange>(traits_.model, host_.exchangeState(), host_.transport(),
                                                 static_cast<ExchangeObserver &>(*this));
    line_ = std::make_unique<WindowLine>(host_);
    report_ = std::make_unique<WindowSessionReport>(
        host_, *line_,
        WindowSessionReport::Window{[this](const QString &text, MessageKind kind) { tell(text, kind); },
                                    [this](const SessionResult &result) { readEnded(result); },
                                    [this](const QByteArray &mac) { macReceived(mac); }});
    // The window sets no overall deadline: a read ends by its answer, the
    // device's silence for its response time, or the port going away. After
    // an answer the port stays open as long as the main window's closing
    // timer kept it: what follows the answer (a Finch's MAC address) is heard.
    SessionLimits limits;
    limits.deadlineMs = 0;
    limits.silenceEndsRead = true;
    limits.portCloseDelayMs = kPortCloseDelayMs;
    session_ = std::make_unique<DeviceSession>(exchange_->profile(), ImageKeys::installed().keyFor(traits_.model),
                                               *line_, *report_, limits);
    session_->shareExchangeState(host_.exchangeState());

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    pageControl_ = new QTabWidget(this);
    pageControl_->setObjectName(QStringLiteral("TPageControl1"));
    pageControl_->setDocumentMode(true);
    outer->addWidget(pageControl_);

    // The configuration tab: the page tree beside the pages.
    if (traits_.configurationTab) {
        configTab_ = new QWidget;
        configTab_->setObjectName(QStringLiteral("TabSheet1"));
        pageControl_->addTab(configTab_, traits_.configTabCaption);
        // The caption the language files translate; the tab shows it with
        // the file name after it.
        configTab_->setProperty(kTabCaptionProperty, traits_.configTabCaption);
        configTab_->installEventFilter(this);
        auto *tabLayout = new QHBoxLayout(configTab_);
        tabLayout->setContentsMargins(6, 6, 6, 6);
        pageSplitter_ = new QSplitter(Qt::Horizontal, configTab_);
        pageSplitter_->setChildrenCollapsible(false);
        tabLayout->addWidget(pageSplitter_);

        pageTreeView_ = new QTreeWidget(pageSplitter_);
        pageTreeView_->setObjectName(QStringLiteral("TreeView1"));
        pages_ = new PageTree(pageTreeView_);
        // A translated node keeps its text whole.
        connect(pageTreeView_->model(), &QAbstractItemModel::dataChanged, this, &ConfiguratorWindow::fitPageTree);

        pageArea_ = new QScrollArea(pageSplitter_);
        pageArea_->setWidgetResizable(true);
        pageArea_->setFrameShape(QFrame::NoFrame);
        auto *pageHolder = new QWidget;
        pageLayout_ = new QVBoxLayout(pageHolder);
        pageLayout_->setContentsMargins(0, 0, 0, 0);
        pageArea_->setWidget(pageHolder);
        pageSplitter_->setStretchFactor(0, 0);
        pageSplitter_->setStretchFactor(1, 1);
        // Where the user leaves the tree's edge, every configurator opens with it.
        connect(pageSplitter_, &QSplitter::splitterMoved, this,
                [this] { WriteSettingBytes(setting::PageSplitter, pageSplitter_->saveState()); });
    }

    // The firmware tab, shown only while an update is armed.
    firmwareTab_ = new QWidget;
    firmwareTab_->setObjectName(QStringLiteral("TabSheet4"));
    pageControl_->addTab(firmwareTab_, kFirmwareTab.text());
    auto *firmwareLayout = new QVBoxLayout(firmwareTab_);
    firmwareLayout->setContentsMargins(24, 24, 24, 24);
    firmwareCaption_ = new QLabel(kUpdatingProgress.text(), firmwareTab_);
    firmwareCaption_->setObjectName(QStringLiteral("Label1"));
    firmwareProgressBar_ = new QProgressBar(firmwareTab_);
    firmwareProgressBar_->setObjectName(QStringLiteral("ProgressBar1"));
    firmwareProgressBar_->setRange(0, 100);
    firmwareProgressBar_->setValue(0);
    firmwareCaption_->setBuddy(firmwareProgressBar_);
    firmwareLayout->addWidget(firmwareCaption_);
    firmwareLayout->addWidget(firmwareProgressBar_);
    firmwareLayout->addStretch(1);
    pageControl_->setTabVisible(pageControl_->indexOf(firmwareTab_), false);

    responseTimer_ = new QTimer(this);
    responseTimer_->setObjectName(QStringLiteral("Timer1"));
    responseTimer_->setInterval(exchange_->profile().responseTimeoutMs);
    responseTimer_->setTimerType(Qt::PreciseTimer); // "not responding" is not said before the response time is up
    connect(responseTimer_, &QTimer::timeout, this, &ConfiguratorWindow::onResponseTimeout);

    modifiedCheck_ = new QTimer(this);
    modifiedCheck_->setSingleShot(true);
    modifiedCheck_->setInterval(0);
    connect(modifiedCheck_, &QTimer::timeout, this, &ConfiguratorWindow::refreshModifiedMark);
}

ConfiguratorWindow::~ConfiguratorWindow() = default;

// ---- building -------------------------------------------------------------

QTreeWidgetItem *ConfiguratorWindow::addTreeNode(const QString &text, int key, QTreeWidgetItem *parent)
{
    return pages_->addNode(text, key, parent);
}

QGroupBox *ConfiguratorWindow::addPage(int key, const QString &objectName, const QString &title)
{
    auto *page = new QGroupBox(title, pageArea_->widget());
    page->setObjectName(objectName);
    page->hide();
    pageLayout_->addWidget(page, 1);
    pages_->addPage(key, page);
    pageOrder_.append(page);
    return page;
}

ConfigGrid *ConfiguratorWindow::addTable(const QString &tableName, const QString &gridName,
                                         const QList<TableColumn> &columns, QWidget *parent)
{
    QList<QVariantMap> rows;
    QList<TableColumn> shown = columns;
    if (const TableDescriptor *spec = layout_.tableByControl(tableName)) {
        for (const TableRow &row : spec->defaultRows) {
            QVariantMap fields;
            for (const TableColumn &column : columns)
                if (const FieldDescriptor *cell = spec->columnByControl(column.field); cell && row.contains(cell->key))
                    fields.insert(column.field, toVariant(row.value(cell->key)));
            rows.append(fields);
        }
        // A read-only text the image does not store names its row ("Periodical
        // test", "USER 2"): a caption, shown in the language in use.
        for (TableColumn &column : shown) {
            const FieldDescriptor *cell = spec->columnByControl(column.field);
            const bool words = std::any_of(rows.cbegin(), rows.cend(), [&column](const QVariantMap &row) {
                const QString text = row.value(column.field).toString();
                return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
            });
            column.rowCaptions = column.readOnly && column.kind == TableColumn::Kind::Text && cell && !cell->stored() && words;
        }
    }
    auto *model = new FixedTableModel(shown, rows, this);
    model->setObjectName(tableName);
    auto *grid = new ConfigGrid(parent);
    grid->setObjectName(gridName);
    grid->setTableModel(model);
    return grid;
}

PanelClock *ConfiguratorWindow::addPanelClock()
{
    if (!clock_) {
        clock_ = new PanelClock(host_, *exchange_, this);
        clock_->setOtherExchangeRunning([this] { return exchangeUnderWay(); });
    }
    return clock_;
}

bool ConfiguratorWindow::exchangeUnderWay() const
{
    return host_.exchangeState().ReceivingImage || exchangeStarted();
}

bool ConfiguratorWindow::exchangeStarted() const
{
    return responseTimer_->isActive() || host_.exchangeState().FirmwareLoaded || exchange_->writePending()
           || host_.transferRunning() || session_->busy();
}

FixedTableModel *ConfiguratorWindow::table(const QString &tableName) const
{
    return findChild<FixedTableModel *>(tableName, Qt::FindDirectChildrenOnly);
}

QStringList ConfiguratorWindow::itemsOf(const QString &fieldKey) const
{
    const FieldDescriptor *spec = layout_.field(fieldKey);
    return spec ? spec->items : QStringList();
}

void ConfiguratorWindow::finishSetUp()
{
    hidePages();
    if (!pageOrder_.isEmpty())
        pages_->selectKey(kPageMain);
    closed_ = false;
    if (pageTreeView_) {
        pageTreeView_->expandAll();
        fitPageTree();
        pageSplitter_->setSizes({pageTreeView_->minimumWidth(), QWIDGETSIZE_MAX});
        const QByteArray split = ReadSettingBytes(setting::PageSplitter);
        if (!split.isEmpty())
            pageSplitter_->restoreState(split);
    }
    watchEdits();
    takeUnmodifiedState();
    // Every box as wide as what it holds: the limits are in, and a box
    // follows the values it is given later.
    fitEditBoxes(this);
    // A table shown whole stands at the top of its room, not in its middle.
    for (ConfigGrid *grid : findChildren<ConfigGrid *>())
        if (grid->sizePolicy().verticalPolicy() == QSizePolicy::Fixed && grid->parentWidget()->layout())
            alignTop(grid->parentWidget()->layout(), grid);
}

void ConfiguratorWindow::startUp()
{
    // The window has been translated with its own texts by now: the
    // translator's files never see the values of a configuration.
    if (std::exchange(startedUp_, true))
        return;
    loadDefaultConfiguration();
    newConfigurationShown();
    // A window without a configuration (Puffin) leaves the current file alone.
    if (traits_.configurationTab)
        host_.setCurrentFileName(QStringLiteral("1"));
    takeUnmodifiedState();
}

void ConfiguratorWindow::fitPageTree()
{
    pageTreeView_->ensurePolished();
    const QAbstractItemView *view = pageTreeView_; // QTreeView hides the public sizeHintForColumn
    pageTreeView_->setMinimumWidth(view->sizeHintForColumn(0) + 2 * pageTreeView_->frameWidth());
}

void ConfiguratorWindow::loadDefaultConfiguration()
{
    if (traits_.defaultConfigFile.isEmpty())
        return;
    QFile file(QDir(host_.dataDir()).filePath(QStringLiteral("DefaultConfig/") + traits_.defaultConfigFile));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const ConfigFile::Decoded decoded = ConfigFile::decode(traits_.model, file.readAll(), FilePurpose::Default);
    if (decoded.ok()) {
        showImage(decoded.image);
        return;
    }
    if (decoded.check == ConfigFile::Check::NoKey)
        logLine(kNoKeyDefault.arg(modelId(traits_.model)));
    else if (traits_.reportBadDefault)
        modalUi().showError(this, kWrongDefault);
}

// ---- pages ----------------------------------------------------------------

void ConfiguratorWindow::hidePages()
{
    if (pages_)
        pages_->hidePages();
}

void ConfiguratorWindow::showSelectedPage()
{
    if (pages_)
        pages_->showSelectedPage();
}

// ---- value <-> controls ---------------------------------------------------

ConfigValue ConfiguratorWindow::collectValue() const
{
    ConfigValue value = layout_.emptyValue();
    for (const FieldDescriptor &spec : layout_.fields()) {
        if (spec.control.isEmpty())
            continue;
        QWidget *control = findChild<QWidget *>(spec.control);
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            value.setField(spec.key, edit->text());
        else if (auto *box = qobject_cast<QCheckBox *>(control))
            value.setField(spec.key, box->isChecked());
        else if (auto *combo = qobject_cast<QComboBox *>(control))
            value.setField(spec.key, spec.encoding == Encoding::ItemCode ? codeOf(combo, spec)
                                                                        : FieldValue(combo->currentIndex()));
    }
    for (const TableDescriptor &spec : layout_.tables()) {
        const FixedTableModel *model = table(spec.control);
        if (!model)
            continue;
        QVector<TableRow> rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            TableRow row;
            for (const FieldDescriptor &column : spec.columns)
                if (model->columnOf(column.control) >= 0)
                    if (auto cell = fromVariant(model->value(r, column.control), column.kind))
                        row.insert(column.key, *cell);
            rows.append(row);
        }
        value.setRows(spec.key, rows);
    }
    return value;
}

void ConfiguratorWindow::showValue(const ConfigValue &value)
{
    for (const FieldDescriptor &spec : layout_.fields()) {
        const auto field = value.field(spec.key);
        if (!field || spec.control.isEmpty())
            continue;
        QWidget *control = findChild<QWidget *>(spec.control);
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            showWhole(edit, toVariant(*field).toString());
        else if (auto *box = qobject_cast<QCheckBox *>(control))
            box->setChecked(toVariant(*field).toBool());
        else if (auto *combo = qobject_cast<QComboBox *>(control); combo && spec.encoding == Encoding::ItemCode)
            showCode(combo, spec, toVariant(*field).toInt(), unknownCodeText(spec, toVariant(*field).toInt()));
        else if (combo)
            combo->setCurrentIndex(toVariant(*field).toInt());
    }
    // A cell being edited would otherwise hand its old text over later.
    for (ConfigGrid *grid : findChildren<ConfigGrid *>())
        grid->discardOpenEditor();
    for (const TableDescriptor &spec : layout_.tables()) {
        FixedTableModel *model = table(spec.control);
        if (!model || !value.hasTable(spec.key))
            continue;
        const QVector<TableRow> rows = value.rows(spec.key);
        for (int r = 0; r < rows.size() && r < model->rowCount(); ++r)
            for (auto it = rows[r].cbegin(); it != rows[r].cend(); ++it)
                if (const FieldDescriptor *column = spec.column(it.key()))
                    model->setValue(r, column->control, toVariant(it.value()));
    }
    afterShowValue();
}

void ConfiguratorWindow::commitPendingEdits()
{
    // A menu command does not take the focus: the box being edited has not
    // been left, so its check has not run yet.
    if (auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget()); edit && isAncestorOf(edit))
        if (FieldCheckBinding *binding = FieldCheckBinding::of(edit))
            binding->runExitCheck();
    for (ConfigGrid *grid : findChildren<ConfigGrid *>())
        grid->commitOpenEditor();
}

std::optional<QByteArray> ConfiguratorWindow::imageFromControls()
{
    commitPendingEdits();
    const Layout::Encoded encoded = layout_.encode(collectValue());
    if (!encoded.ok()) {
        reportConversionFailure(encoded.errors);
        return std::nullopt;
    }
    return encoded.image;
}

QWidget *ConfiguratorWindow::controlOf(const FieldError &error) const { return controlOf(error.table, error.control); }

QWidget *ConfiguratorWindow::controlOf(const QString &tableKey, const QString &control) const
{
    if (tableKey.isEmpty())
        return control.isEmpty() ? nullptr : findChild<QWidget *>(control);
    const TableDescriptor *spec = layout_.table(tableKey);
    const FixedTableModel *model = spec ? table(spec->control) : nullptr;
    for (ConfigGrid *grid : findChildren<ConfigGrid *>())
        if (model && grid->tableModel() == model)
            return grid;
    return nullptr;
}

QString ConfiguratorWindow::pageTitleOf(const QWidget *control) const
{
    for (const QWidget *w = control; w && w != this; w = w->parentWidget())
        if (pageOrder_.contains(w))
            if (auto *page = qobject_cast<const QGroupBox *>(w))
                return page->title();
    return {};
}

void ConfiguratorWindow::reportConversionFailure(const QVector<FieldError> &errors)
{
    // Installers know a field by its caption and its page, not by the
    // control's internal name.
    QStringList lines;
    for (const FieldError &error : errors) {
        QString name = error.label.isEmpty() ? error.key : withoutColon(error.label);
        if (error.row >= 0)
            name += kErrorRow.arg(error.row + 1);
        const QString page = pageTitleOf(controlOf(error));
        if (!page.isEmpty())
            name += kErrorPage.arg(page);
        lines.append(QStringLiteral("%1: %2").arg(name, error.message));
    }
    modalUi().message(this, kInvalidValueCaption, kCannotBeUsed.text() + QLatin1Char('\n') + lines.join(QLatin1Char('\n')),
                      ModalUi::Icon::Error, ModalUi::Ok);
    if (errors.isEmpty())
        return;
    const FieldError &first = errors.first();
    QWidget *control = controlOf(first);
    showControl(control);
    if (auto *grid = qobject_cast<ConfigGrid *>(control); grid && first.row >= 0)
        grid->setCurrentIndex(grid->tableModel()->index(first.row, grid->tableModel()->columnOf(first.control)));
}

void ConfiguratorWindow::showControl(QWidget *control)
{
    if (!control)
        return;
    for (QWidget *w = control; w && w != this; w = w->parentWidget()) {
        if (pageOrder_.contains(w)) {
            for (int key : {kPageMain, kPageEthernet, kPageOutputs, kPageInputs, kPageEvents, kPageUsers,
                            kPageSystemOptions, kPageSmsToCms, kPageGprsToCms, kPageSmsToUser, kPageDialToUser,
                            kPageCsdToCms})
                if (pages_->page(key) == w && pages_->selectKey(key))
                    break;
            break;
        }
    }
    control->setFocus(Qt::OtherFocusReason);
}

ConfigValue ConfiguratorWindow::valueOfImage(const QByteArray &plainImage) { return layout_.decode(plainImage); }

void ConfiguratorWindow::showImage(const QByteArray &plainImage) { showValue(valueOfImage(plainImage)); }

// ---- operations the main window forwards -----------------------------------

bool ConfiguratorWindow::offers(Operation op) const
{
    const bool hasFileForm = ConfigFile::formFor(traits_.model).has_value();
    switch (op) {
    case Operation::LoadFromFileBuffer:
    case Operation::StoreToFileBuffer:
        return hasFileForm;
    case Operation::ResponseTimerOnRead:
        return exchange_->profile().readStartsResponseTimer;
    case Operation::WriteDevice:
        return exchange_->profile().write.has_value() || traits_.writesOnThread;
    case Operation::UpdateFirmware:
    case Operation::FirmwareStep:
        return true;
    case Operation::ConfigSendStep:
        return traits_.writesOnThread;
    case Operation::PrintReport:
        return false;
    case Operation::Compare:
        return hasFileForm && traits_.configurationTab;
    }
    return false;
}

bool ConfiguratorWindow::ReceiveByte(uint8_t byte)
{
    // A run of the session has the line: the byte is its.
    if (line_->take(byte))
        return true;
    return exchange_->ReceiveByte(byte);
}

void ConfiguratorWindow::portLost() { line_->lose(); }

void ConfiguratorWindow::loadFromFileBuffer()
{
    const ConfigFile::Decoded decoded = ConfigFile::decode(traits_.model, host_.fileBuffer(), FilePurpose::Open);
    if (decoded.ok()) {
        showImage(decoded.image);
        takeUnmodifiedState();
    } else if (decoded.check == ConfigFile::Check::NoKey) {
        logLine(kNoKeyFile.arg(modelId(traits_.model)));
    }
}

bool ConfiguratorWindow::storeToFileBuffer()
{
    const std::optional<QByteArray> image = imageFromControls();
    if (!image)
        return false;
    ConfigFile::Check check = ConfigFile::Check::Ok;
    const QByteArray bytes = ConfigFile::encode(traits_.model, *image, &check);
    if (bytes.isEmpty()) {
        modalUi().showError(this, ConfigFile::describe(check));
        return false;
    }
    QByteArray &buffer = host_.fileBuffer();
    if (buffer.size() < bytes.size())
        buffer.resize(bytes.size(), '\0');
    std::copy(bytes.cbegin(), bytes.cend(), buffer.begin());
    return true;
}

void ConfiguratorWindow::startResponseTimer() { startResponseTimer(exchange_->profile().responseTimeoutMs); }

void ConfiguratorWindow::writeDevice()
{
    // Write Device has opened the port; a write refused before anything is
    // sent closes it again, like every other ending of the exchange.
    const std::optional<QByteArray> image = imageFromControls();
    if (!image) {
        closePort();
        return;
    }
    imageBeingWritten_ = *image;
    verifyDue_ = false;
    verifyImage_.reset();
    if (ReadSetting(setting::VerifyAfterWriting) == QLatin1String("1"))
        verifyImage_ = *image;
    if (traits_.writesOnThread) {
        if (std::optional<ThreadedWrite> write = threadedWrite(*image)) {
            startThreadedWrite(std::move(*write));
            return;
        }
    } else if (exchange_->writeImage(*image)) {
        return;
    }
    closePort();
    modalUi().showError(this, kNoKeyWrite.arg(modelId(traits_.model)));
}

QString ConfiguratorWindow::unknownCodeText(const FieldDescriptor &, int code) const
{
    return kUnknownCode.arg(QString::number(code & 0xFF, 16).rightJustified(2, u'0').toUpper());
}

// ---- compare and verify ----------------------------------------------------

QVector<ConfigDifference> ConfiguratorWindow::differencesOf(const QByteArray &imageA, const QByteArray &imageB) const
{
    QVector<ConfigDifference> differences = imageDifferences(layout_, imageA, imageB);
    for (ConfigDifference &d : differences) {
        QWidget *control = controlOf(d.table, d.control);
        d.page = pageTitleOf(control);
        showAsTheWindowDoes(d, control);
    }
    return differences;
}

void ConfiguratorWindow::showAsTheWindowDoes(ConfigDifference &d, QWidget *control) const
{
    // The caption and the item texts as this window shows them, in the
    // language in use; what the layout knows is English.
    const auto shownItem = [](const QJsonValue &value, const auto &show) {
        return value.isString() && !value.toString().isEmpty() ? QJsonValue(show(value.toString())) : value;
    };
    if (d.table.isEmpty()) {
        QString caption;
        if (auto *box = qobject_cast<QAbstractButton *>(control))
            caption = box->text();
        for (const QLabel *label : findChildren<QLabel *>())
            if (control && label->buddy() == control)
                caption = label->text();
        caption = withoutColon(caption.remove(QLatin1Char('&')));
        if (!caption.isEmpty()) {
            // Boxes that share a caption (octets) keep their place: "Remote IP 1 [2]".
            const qsizetype place = d.caption.lastIndexOf(QStringLiteral(" ["));
            d.caption = caption + (place > 0 && d.caption.endsWith(u']') ? d.caption.mid(place) : QString());
        }
        const FieldDescriptor *spec = layout_.field(d.key);
        if (auto *combo = qobject_cast<QComboBox *>(control); combo && spec) {
            const auto show = [combo, spec](const QString &item) {
                const qsizetype i = spec->items.indexOf(item);
                return i >= 0 && i < combo->count() ? combo->itemText(int(i)) : item;
            };
            d.a = shownItem(d.a, show);
            d.b = shownItem(d.b, show);
        }
        return;
    }
    const auto *grid = qobject_cast<ConfigGrid *>(control);
    const FixedTableModel *model = grid ? grid->tableModel() : nullptr;
    const int column = model ? model->columnOf(d.control) : -1;
    if (column < 0)
        return;
    d.caption = model->headerData(column, Qt::Horizontal).toString();
    const auto show = [model, column](const QString &text) { return model->shownText(column, text); };
    d.a = shownItem(d.a, show);
    d.b = shownItem(d.b, show);
}

bool ConfiguratorWindow::readDevice(ReadTarget target)
{
    // A window without a configuration has none to read: the main window's
    // request goes out as it always has.
    if (!traits_.configurationTab)
        return false;
    // One exchange at a time. A frame the window's own byte machine began
    // and never finished is none: the run starts on a frame of its own.
    if (exchangeStarted())
        return true;
    if (target == ReadTarget::Window) {
        comparison_.reset();
        session_->startRead();
        return true;
    }
    // What the window would write, so that values that store alike compare alike.
    comparison_ = imageFromControls();
    if (comparison_)
        session_->startCompare(*comparison_, layout_);
    return true;
}

void ConfiguratorWindow::readEnded(const SessionResult &result)
{
    const std::optional<QByteArray> shown = std::exchange(comparison_, std::nullopt);
    if (!result.ok())
        return;
    if (shown) {
        // The list is the answer; the window keeps what it shows.
        modalUi().showDifferences(this, kCompareWithDeviceCaption, kThisWindow, kDeviceSide,
                                  differencesOf(*shown, result.image));
        return;
    }
    showImage(result.image);
    takeUnmodifiedState();
}

void ConfiguratorWindow::compareWithFile(const QByteArray &fileBytes, const QString &fileName)
{
    if (!ConfigFile::openableSize(traits_.model, fileBytes.size())) {
        modalUi().showError(this, kWrongConfigurationData);
        return;
    }
    const ConfigFile::Decoded decoded = ConfigFile::decode(traits_.model, fileBytes, FilePurpose::Open);
    if (!decoded.ok()) {
        modalUi().showError(this, QStringLiteral("%1: %2").arg(QFileInfo(fileName).fileName(),
                                                                ConfigFile::describe(decoded.check)));
        return;
    }
    const std::optional<QByteArray> image = imageFromControls();
    if (!image)
        return;
    modalUi().showDifferences(this, kCompareWithFileCaption, kThisWindow,
                              QFileInfo(fileName).fileName(), differencesOf(*image, decoded.image));
}

void ConfiguratorWindow::verifyWhenLineIsFree()
{
    // The write thread's end closes the port; the read back opens it again after that.
    if (host_.transferRunning()) {
        QTimer::singleShot(20, this, &ConfiguratorWindow::verifyWhenLineIsFree);
        return;
    }
    startVerifyRead();
}

void ConfiguratorWindow::startVerifyRead()
{
    if (!verifyImage_ || closed_)
        return;
    comparedImage_ = *std::exchange(verifyImage_, std::nullopt);
    logLine(kReadingBack);
    if (!host_.tryPortOn()) {
        tell(kSentNotVerified.arg(kVerifyNotReadBack.text()), MessageKind::Error);
        return;
    }
    pendingRead_ = PendingRead::Verify;
    exchange_->sendReadRequest();
    // A device that does not answer fails the verify rather than leaving it open.
    if (!exchange_->profile().readStartsResponseTimer)
        startResponseTimer(exchange_->profile().responseTimeoutMs);
}

void ConfiguratorWindow::reportVerify(const QVector<ConfigDifference> &differences)
{
    constexpr int kStatusMs = 10000;
    // The one answer of a verified write.
    if (differences.isEmpty()) {
        logLine(kVerified);
        host_.showStatusMessage(kVerified, kStatusMs);
        tell(kSentAndVerified, MessageKind::Information);
        return;
    }
    logLine(kVerifyFailedLog.arg(differences.size()));
    for (const ConfigDifference &d : differences)
        logLine(kVerifyDifferenceLog.arg(d.caption + (d.row >= 0 ? kErrorRow.arg(d.row + 1) : QString()),
                                         d.page.isEmpty() ? QString() : kErrorPage.arg(d.page),
                                         ConfigDifference::valueText(d.a), ConfigDifference::valueText(d.b)));
    host_.showStatusMessage(kVerifyFailed, kStatusMs);
    modalUi().showDifferences(this, kVerifyCaption, kWrittenSide, kDeviceSide, differences, kVerifyFailedSummary);
}

// ---- the write thread ------------------------------------------------------

WriteThreadSteps::WriteThreadSteps(ConfiguratorHost &host) : host_(host), start_(host.clock().now()) {}

Transport &WriteThreadSteps::transport() const { return host_.transport(); }

qint64 WriteThreadSteps::nowMs() const { return ElapsedMs(start_, host_.clock().now()); }

void WriteThreadSteps::poll(int ms) const { WaitMs(host_.clock(), ms); }

bool WriteThreadSteps::stopping() const { return host_.cfgThreadStopping(); }

void WriteThreadSteps::advanceProgress(int value) const
{
    onUi([this, value] { host_.advanceProgress(value); });
}

void WriteThreadSteps::onUi(const std::function<void()> &f) const { host_.runOnUiThread(f); }

WriteWaiting WriteThreadSteps::waiting() const
{
    return {[this] { return nowMs(); }, [this](int ms) { poll(ms); }, [this] { return stopping(); },
            [this](int value) { advanceProgress(value); },
            [this](const QString &line) { onUi([this, line] { host_.addLogLine(line); }); }};
}

void ConfiguratorWindow::startThreadedWrite(ThreadedWrite write)
{
    {
        QMutexLocker lock(&writeMutex_);
        pendingWrite_ = std::move(write.sequence);
    }
    host_.clearReceived();
    host_.showProgress(write.progressMaximum);
    host_.runCfgThread();
}

void ConfiguratorWindow::ConfigSendStep()
{
    std::function<ThreadedWriteEnd(const WriteThreadSteps &)> sequence;
    {
        QMutexLocker lock(&writeMutex_);
        sequence = std::exchange(pendingWrite_, {});
    }
    // A thread with nothing to send ends at once rather than running for good.
    if (sequence) {
        const WriteThreadSteps steps(host_);
        const ThreadedWriteEnd end = sequence(steps);
        steps.onUi([this, &end] {
            if (end.written)
                writeCompleted();
            closeProgress();
            stopResponseTimer();
            if (!end.logLine.isEmpty())
                logLine(end.logLine);
            if (end.written && verifyImage_) {
                // The read back gives the answer.
                if (!end.message.isEmpty())
                    logLine(end.message);
                verifyWhenLineIsFree();
                return;
            }
            verifyImage_.reset();
            if (!end.message.isEmpty())
                tell(end.message, end.written ? MessageKind::Information : MessageKind::Error);
        });
    }
    host_.stopCfgThread();
}

void ConfiguratorWindow::updateFirmware()
{
    FirmwareSender &firmware = exchange_->firmware();
    if (firmware.armed())
        endFirmwareUpdate();
    const QString path = modalUi().openFileName(this, QString(), QDir(host_.dataDir()).filePath(QStringLiteral("FirmwareUpdates")),
                                                kFirmwareFilter);
    if (path.isEmpty())
        return;
    const std::optional<QByteArray> data = FirmwareSender::readFile(path);
    if (!data) {
        // The answer changes nothing: OK alone.
        modalUi().message(this, kFileErrorCaption, kFileError, ModalUi::Icon::Error, ModalUi::Ok);
        return;
    }
    host_.awaitBootThreadEnd();
    firmware.load(*data);
    setFirmwareTabShown(true);
    firmwareProgressBar_->setRange(0, firmware.progressMaximum());
    firmwareProgressBar_->setValue(0);
    if (!traits_.firmwareOverUsb && !host_.tryPortOn()) {
        // Nothing can reach the device: the update is not left armed without a line.
        endFirmwareUpdate();
        return;
    }
    host_.runBootThread();
    // What arrived before Update was pressed (a reset's "RESET" over USB)
    // answers nothing of this update. The thread's first pass comes through
    // this thread's event loop, so nothing has been handed over yet.
    host_.clearReceived();
    // The transfer goes on while the box is open: the thread runs, and the
    // box's own event loop serves it.
    if (firmware.overUsb() && firmware.armed())
        showMessage(FirmwareSender::usbResetPrompt(), MessageKind::Information);
}

bool ConfiguratorWindow::sendFirmwareBlock()
{
    FirmwareSender &firmware = exchange_->firmware();
    const ExchangeState &s = host_.exchangeState();
    const auto awaitingAck = [&s] { return s.FirmwareLoaded && s.FirmwareRunning && !s.FirmwareReady; };
    // Once the bootloader has started, a serial transfer that lost its line
    // or its answers would otherwise wait for ever without a word.
    if (!traits_.firmwareOverUsb && s.FirmwareLoaded && s.FirmwareRunning) {
        if (!host_.portOpen()) {
            firmware.lineLost(kLineLost);
            return true;
        }
        if (awaitingAck() && ackWait_.isValid() && ackWait_.hasExpired(firmwareAckLimitMs_)) {
            firmware.lineLost(kNoAck.arg(firmwareAckLimitMs_ / 1000.0));
            return true;
        }
    }
    const bool wasAwaiting = awaitingAck();
    firmware.step();
    if (!wasAwaiting && awaitingAck())
        ackWait_.start(); // a block went out
    return true;
}

void ConfiguratorWindow::endFirmwareUpdate()
{
    if (exchange_->firmware().armed())
        exchange_->firmware().end(FirmwareEnd::Cancelled);
    else
        firmwareEnded(FirmwareEnd::Cancelled);
}

void ConfiguratorWindow::setFirmwareTabShown(bool shown)
{
    // Without a configuration tab the firmware tab is hidden and stays selected.
    const int config = configTab_ ? pageControl_->indexOf(configTab_) : -1;
    const int firmware = pageControl_->indexOf(firmwareTab_);
    pageControl_->setTabVisible(firmware, shown);
    if (config >= 0)
        pageControl_->setTabVisible(config, !shown);
    pageControl_->setCurrentIndex(shown || config < 0 ? firmware : config);
}

// ---- unsaved edits ----------------------------------------------------------

bool ConfiguratorWindow::tracksChanges() const
{
    return traits_.configurationTab && offers(Operation::StoreToFileBuffer);
}

void ConfiguratorWindow::watchEdits()
{
    if (!traits_.configurationTab)
        return;
    // Only the controls of the configuration: a running clock changes nothing unsaved.
    const auto edited = [this] { modifiedCheck_->start(); };
    for (const FieldDescriptor &spec : layout_.fields()) {
        QWidget *control = spec.control.isEmpty() ? nullptr : findChild<QWidget *>(spec.control);
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            connect(edit, &QLineEdit::textChanged, this, edited);
        else if (auto *box = qobject_cast<QCheckBox *>(control))
            connect(box, &QCheckBox::toggled, this, edited);
        else if (auto *combo = qobject_cast<QComboBox *>(control))
            connect(combo, &QComboBox::currentIndexChanged, this, edited);
    }
    for (const TableDescriptor &spec : layout_.tables())
        if (FixedTableModel *model = table(spec.control))
            connect(model, &QAbstractItemModel::dataChanged, this, edited);
}

void ConfiguratorWindow::takeUnmodifiedState()
{
    changes_.reset(collectValue());
    refreshModifiedMark();
}

void ConfiguratorWindow::writeCompleted()
{
    // What went out, which may be older than what is shown now.
    if (!imageBeingWritten_)
        return;
    changes_.resetToImage(*std::exchange(imageBeingWritten_, std::nullopt));
    refreshModifiedMark();
}

void ConfiguratorWindow::refreshModifiedMark()
{
    modifiedCheck_->stop();
    const bool modified = tracksChanges() && changes_.differs(collectValue());
    if (modified != isWindowModified())
        setWindowModified(modified);
    showConfigTabCaption();
}

bool ConfiguratorWindow::isModified()
{
    if (!tracksChanges())
        return false;
    commitPendingEdits();
    refreshModifiedMark();
    return isWindowModified();
}

void ConfiguratorWindow::markUnmodified() { takeUnmodifiedState(); }

void ConfiguratorWindow::showDocumentName(const QString &name)
{
    documentName_ = name;
    showConfigTabCaption();
}

void ConfiguratorWindow::languageChanged()
{
    showConfigTabCaption();
    // A code none of a combo box's items has is shown as "Unknown (0x..)".
    showValue(collectValue());
}

void ConfiguratorWindow::showConfigTabCaption()
{
    if (!configTab_)
        return;
    const QString caption = configTab_->property(kTabCaptionProperty).toString();
    const int index = pageControl_->indexOf(configTab_);
    if (documentName_.isEmpty()) {
        pageControl_->setTabText(index, caption);
        return;
    }
    pageControl_->setTabText(index, QStringLiteral("%1 - %2%3").arg(caption, documentName_,
                                                                   isWindowModified() ? QStringLiteral("*") : QString()));
}

bool ConfiguratorWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The caption has been translated.
    if (watched == configTab_ && event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == kTabCaptionProperty)
        showConfigTabCaption();
    return QWidget::eventFilter(watched, event);
}

// ---- response timer and closing -------------------------------------------

void ConfiguratorWindow::onResponseTimeout()
{
    // A read back without an answer ends its verify there (showMessage).
    exchange_->responseTimeout();
    pendingRead_ = PendingRead::None;
}

void ConfiguratorWindow::closeEvent(QCloseEvent *event)
{
    onClosing();
    QWidget::closeEvent(event);
}

void ConfiguratorWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // An MDI child that fills the workspace, without a frame of its own.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && !sub->isMaximized()) {
        sub->setWindowIcon(windowIcon());
        sub->showMaximized();
    }
}

void ConfiguratorWindow::onClosing()
{
    responseTimer_->stop();
    host_.resetDevicesMenu();
    closed_ = true;
    exchange_->firmware().windowClosed();
}

// ---- what the byte machine reports ----------------------------------------

void ConfiguratorWindow::logLine(const QString &line) { host_.addLogLine(line); }

void ConfiguratorWindow::showMessage(const QString &text, MessageKind kind)
{
    // "Configuration was received" of a comparison or a read back, and
    // "Configuration was sent" of a write that is read back: the list or
    // the verify gives the answer.
    if ((std::exchange(quietReceived_, false) || verifyDue_) && kind == MessageKind::Information) {
        logLine(text);
        return;
    }
    if (pendingRead_ == PendingRead::Verify && kind == MessageKind::Error) {
        logLine(kVerifyNotReadBack);
        tell(kSentNotVerified.arg(text), MessageKind::Error);
        return;
    }
    tell(text, kind);
}

void ConfiguratorWindow::tell(const QString &text, MessageKind kind)
{
    // One box at a time, in the order they were meant: one asked for while
    // another is open (the write thread's end while "Write ERROR" is shown)
    // follows once that is closed.
    queuedMessages_.append({text, kind});
    if (telling_)
        return;
    QPointer<ConfiguratorWindow> self(this);
    telling_ = true;
    while (self && !queuedMessages_.isEmpty()) {
        const auto [next, nextKind] = queuedMessages_.takeFirst();
        if (nextKind == MessageKind::Error)
            modalUi().showError(this, next);
        else
            modalUi().showMessage(this, next);
    }
    if (self)
        telling_ = false;
}

void ConfiguratorWindow::versionReceived(const QString &version) { host_.setVersionText(version); }

void ConfiguratorWindow::imageReceived(const QByteArray &plainImage)
{
    if (std::exchange(pendingRead_, PendingRead::None) == PendingRead::None) {
        showImage(plainImage);
        takeUnmodifiedState();
        return;
    }
    // "Verified" or the list is the answer; the window keeps what it shows.
    quietReceived_ = true;
    const QVector<ConfigDifference> differences = differencesOf(comparedImage_, plainImage);
    // Told once the received bytes have been handled: the log pane is
    // rewritten from the line's mirror after them.
    QTimer::singleShot(0, this, [this, differences] { reportVerify(differences); });
}

void ConfiguratorWindow::imageRejected()
{
    // A read back that was not valid has ended its verify (showMessage).
    pendingRead_ = PendingRead::None;
}

void ConfiguratorWindow::writeAcknowledged()
{
    // On a write thread the device acknowledges each part; the end of the
    // whole write is reported by the thread's step (ConfigSendStep).
    if (exchange_->profile().configOk != ConfigOkStyle::Complete)
        return;
    writeCompleted();
    // The port stays open for the read back (startPortCloseTimer).
    if (verifyImage_ && !traits_.writesOnThread)
        verifyDue_ = true;
}

void ConfiguratorWindow::imageProgress(int received, int total) { host_.showReadProgress(received, total); }

void ConfiguratorWindow::answerIgnored(const QString &line)
{
    // Told once the received bytes have been handled: the log pane is
    // rewritten from the line's mirror after them.
    QTimer::singleShot(0, this, [this, line] { logLine(line); });
}

void ConfiguratorWindow::openProgress(int maximum) { host_.showProgress(maximum); }

void ConfiguratorWindow::closeProgress() { host_.closeProgress(); }

void ConfiguratorWindow::startResponseTimer(int ms)
{
    responseTimer_->setInterval(ms);
    responseTimer_->start();
}

void ConfiguratorWindow::stopResponseTimer() { responseTimer_->stop(); }

void ConfiguratorWindow::restartResponseTimer()
{
    if (responseTimer_->isActive())
        responseTimer_->start();
}

void ConfiguratorWindow::startPortCloseTimer()
{
    // The write has been confirmed: the port stays open for the read back.
    if (std::exchange(verifyDue_, false)) {
        QTimer::singleShot(0, this, &ConfiguratorWindow::startVerifyRead);
        return;
    }
    host_.startPortCloseTimer();
}

void ConfiguratorWindow::closePort() { host_.portOff(); }

void ConfiguratorWindow::clockReceived(const QByteArray &record)
{
    if (clock_)
        clock_->showReply(record);
}

void ConfiguratorWindow::startClockTimer(int ms)
{
    if (clock_)
        clock_->startTimer(ms);
}

void ConfiguratorWindow::stopClockTimer()
{
    if (clock_)
        clock_->stopTimer();
}

void ConfiguratorWindow::firmwareProgress(int sent) { firmwareProgressBar_->setValue(sent); }

void ConfiguratorWindow::firmwareEnded(FirmwareEnd reason)
{
    host_.stopBootThread();
    setFirmwareTabShown(false);
    // The result also where the installer looks, not only in the log. A
    // cancelled or closed update has nobody waiting for its result.
    constexpr int kResultMs = 5000;
    switch (reason) {
    case FirmwareEnd::Completed:
        host_.showStatusMessage(kFirmwareComplete, kResultMs);
        break;
    case FirmwareEnd::Refused:
    case FirmwareEnd::Damaged:
    case FirmwareEnd::LineLost:
        host_.showStatusMessage(kUpdateFailure, kResultMs);
        break;
    case FirmwareEnd::DeviceReset:
        host_.showStatusMessage(kUpdateFailureReset, kResultMs);
        break;
    case FirmwareEnd::Closed:
    case FirmwareEnd::Cancelled:
        break;
    }
}

} // namespace aviary
