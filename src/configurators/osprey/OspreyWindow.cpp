/*
 * Builds the Osprey configurator window and holds the rules that tie its controls and tables
 * together. The constructor adds the page tree, builds every page (OspreyPages.cpp), binds each
 * edit box's checks, masks the password boxes and routes edits of the zone definition, zone module
 * and module serial cells through the handlers below before showing the layout's defaults. A
 * chosen data protocol sets and locks the link controls, a zone definition fills in its code and
 * texts, and module serial or assignment edits re-sync the zone table and its module list. The
 * zone dialog is created on first use, follows the grid's current row and is retranslated and
 * closed with the window. Writes go through an acknowledged sequence on a worker thread when a key
 * and a profile allow it.
 */
#include "OspreyWindow.h"
#include "AcknowledgedWrite.h"

#include "ConfigGrid.h"
#include "ConfiguratorHost.h"
#include "ConfiguratorRegistry.h"
#include "FixedTableModel.h"
#include "ImageKeys.h"
#include "ModalUi.h"
#include "OspreyLayout.h"
#include "OspreyModules.h"
#include "PageTree.h"
#include "PanelClock.h"
#include "OspreyZoneDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace aviary {

namespace {

// The zone dialog's texts, beside Osprey.lng.
const QString kZonesLanguageFile = QStringLiteral("OspreyZones.lng");

// Which check each edit box gets, and how many characters it takes.
const std::initializer_list<FormControls::EditRule> kBoxRules = {
    {2, 2, ChangeCheck::Hex, ExitCheck::Account, 4},          // account number
    {12, 12, ChangeCheck::None, ExitCheck::None, 4},          // SIM card PIN
    {35, 35, ChangeCheck::None, ExitCheck::None, 2},          // test period (digits: validator below)
    {34, 34, ChangeCheck::None, ExitCheck::None, 5},          // remote PGM pulse time
    {6, 6, ChangeCheck::None, ExitCheck::None, 49},           // APN
    {7, 8, ChangeCheck::None, ExitCheck::None, 29},           // GPRS login and password
    {1, 1, ChangeCheck::None, ExitCheck::None, 19},           // GPRS dial number
    {26, 26, ChangeCheck::Decimal, ExitCheck::IpOctet, 3},    // GPRS connection requests
    {13, 14, ChangeCheck::Decimal, ExitCheck::Word65535, 5},  // remote ports
    {18, 25, ChangeCheck::Decimal, ExitCheck::IpOctet, 3},    // remote IP octets
    {4, 4, ChangeCheck::Decimal, ExitCheck::PingInterval, 4}, // ping interval
    {27, 27, ChangeCheck::None, ExitCheck::None, 6},          // data crypting password
    {15, 16, ChangeCheck::Decimal, ExitCheck::Length, 16},    // SMS to CMS numbers
    {17, 17, ChangeCheck::None, ExitCheck::Password, 6},      // SMS password
    {33, 33, ChangeCheck::Decimal, ExitCheck::Length, 16},    // CSD number
    {36, 36, ChangeCheck::None, ExitCheck::Password, 6},      // CSD password
    {3, 3, ChangeCheck::Decimal, ExitCheck::Length, 16},      // SMS to user numbers
    {5, 5, ChangeCheck::Decimal, ExitCheck::Length, 16},
    {9, 9, ChangeCheck::Decimal, ExitCheck::Length, 16},
    {37, 38, ChangeCheck::Decimal, ExitCheck::Length, 16},
    {10, 10, ChangeCheck::None, ExitCheck::Password, 6},      // SMS remote control password
    {11, 11, ChangeCheck::Decimal, ExitCheck::Length, 16},    // dialed numbers
    {28, 28, ChangeCheck::Decimal, ExitCheck::Length, 16},
    {29, 29, ChangeCheck::Decimal, ExitCheck::Length, 2},     // max number of dialing
};

// Boxes whose text is shown as "*".
const int kHiddenBoxes[] = {12, 8, 27, 17, 36, 10};

// The code a zone definition brings; the STAY definitions keep the zone's code.
const struct {
    // Compared with the whole definition text in setZoneDefinitionText; a definition missing here,
    // as the STAY ones are, leaves the zone's Code as it was.
    const char *definition;
    const char *code;
} kDefinitionCodes[] = {{"delay", "134"},  {"interior", "132"}, {"instant", "130"}, {"24 hours", "133"},
                        {"silent", "122"}, {"fire", "110"},     {"ON/OFF", "409"}};

// The window's fixed settings: model, form name, captions, default configuration file and whether
// writes run on a worker thread.
ConfiguratorTraits ospreyTraits()
{
    ConfiguratorTraits t;
    t.model = Model::Osprey;
    t.formName = QStringLiteral("Osprey_cfg");
    t.caption = QStringLiteral("Osprey configuration");
    t.configTabCaption = QStringLiteral("Configuration");
    t.defaultConfigFile = QStringLiteral("Osprey_Default.ncfg");
    t.reportBadDefault = true;
    t.writesOnThread = true;
    return t;
}

} // namespace

OspreyWindow::OspreyWindow(QWidget *parent) : ConfiguratorWindow(ospreyTraits(), ospreyLayout(), parent)
{
    // Every page node hangs under Main window; the communications page gets no node.
    QTreeWidgetItem *main = addTreeNode(QStringLiteral("Main window"), kPageMain);
    addTreeNode(QStringLiteral("Inputs"), kPageInputs, main);
    addTreeNode(QStringLiteral("Outputs"), kPageOutputs, main);
    addTreeNode(QStringLiteral("System Options"), kPageSystemOptions, main);
    addTreeNode(QStringLiteral("Users"), kPageUsers, main);
    addTreeNode(QStringLiteral("GPRS to CMS"), kPageGprsToCms, main);
    addTreeNode(QStringLiteral("SMS to CMS"), kPageSmsToCms, main);
    addTreeNode(QStringLiteral("CSD to CMS"), kPageCsdToCms, main);
    addTreeNode(QStringLiteral("SMS to User"), kPageSmsToUser, main);
    addTreeNode(QStringLiteral("Dial to User"), kPageDialToUser, main);
    addTreeNode(QStringLiteral("Status Event Summary"), kPageEvents, main);
    addTreeNode(QStringLiteral("Bus Modules"), kPageEthernet, main);

    // The clock comes first because buildMainPage places the panel clock's controls on its page.
    addPanelClock();
    buildMainPage();
    buildCommunicationsPage();
    buildModulesPage();
    buildOutputsPage();
    buildInputsPage();
    buildEventsPage();
    buildUsersPage();
    buildSystemOptionsPage();
    buildSmsToCmsPage();
    buildGprsPage();
    buildSmsToUserPage();
    buildDialPage();
    buildCsdPage();

    // Run only after every page is built, since the rules and the password loop find their boxes
    // by object name.
    FormControls::bindEdits(this, kBoxRules);
    for (int n : kHiddenBoxes)
        findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(n))->setEchoMode(QLineEdit::Password);

    // The firmware tab's reminder.
    auto *reset = new QLabel(QStringLiteral("Press Reset Button before and after Firmware Update"), firmwareTab());
    reset->setObjectName(QStringLiteral("Label47"));
    reset->setStyleSheet(QStringLiteral("color: red;"));
    // Goes just before the firmware tab layout's last item; if that layout is not a vertical box,
    // the label is created but not placed.
    if (auto *box = qobject_cast<QVBoxLayout *>(firmwareTab()->layout()))
        box->insertWidget(box->count() - 1, reset);

    // These handlers take over cell edits of the zone definition, the zone module and the module
    // serial, so the rules below run on each edit.
    FixedTableModel *zones = table(QStringLiteral("ClientDataSet1"));
    zones->setSetTextHandler(QStringLiteral("Zn_Def"), [this](int row, const QString &text) {
        setZoneDefinitionText(row, text);
    });
    zones->setSetTextHandler(QStringLiteral("Zn_Module"), [this](int row, const QString &text) {
        setZoneModuleText(row, text);
    });
    table(QStringLiteral("ClientDataSet5"))->setSetTextHandler(QStringLiteral("Module_SN"), [this](int row, const QString &text) {
        moduleSerialSetText(row, text);
    });

    // The form's own values, which a default configuration file overrides.
    showValue(layout().defaults());
    // Comes last, once every control, rule and handler is in place.
    finishSetUp();
}

OspreyWindow::~OspreyWindow() = default;

// Gives a threaded write only if a key of the exact expected length is installed for this model
// and the exchange profile supports acknowledged writes; otherwise returns no value.
std::optional<ConfiguratorWindow::ThreadedWrite> OspreyWindow::threadedWrite(const QByteArray &plainImage)
{
    const QByteArray key = ImageKeys::installed().keyFor(Model::Osprey);
    if (key.size() != ImageKeys::kKeyLength || !exchange().profile().acknowledgedWrite)
        return std::nullopt;
    ThreadedWrite write;
    write.progressMaximum = exchange().profile().acknowledgedWrite->progressMaximum;
    // The key and the image are captured by value, so the sequence does not depend on the caller's
    // buffers while it runs on the worker thread.
    write.sequence = [this, key, plainImage](const WriteThreadSteps &steps) -> ThreadedWriteEnd {
        const AcknowledgedWrite::Result result =
            AcknowledgedWrite::run(exchange(), steps.transport(), key, plainImage, steps.waiting());
        // A given-up wait reports nothing: the window is going.
        if (result.outcome == AcknowledgedWrite::Outcome::Stopped)
            return {};
        // The message and log line come from the outcome; the write counts as done only when the
        // outcome is Sent.
        return {AcknowledgedWrite::message(result.outcome), AcknowledgedWrite::failureLogLine(result),
                result.outcome == AcknowledgedWrite::Outcome::Sent};
    };
    return write;
}

// ---- rules ----------------------------------------------------------------------

void OspreyWindow::applyProtocolChoice()
{
    auto *protocol = findChild<QComboBox *>(QStringLiteral("ComboBox9"));
    auto *toNext = findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
    auto *online = findChild<QCheckBox *>(QStringLiteral("CheckBox12"));
    auto *transport = findChild<QComboBox *>(QStringLiteral("ComboBox10"));
    if (!protocol || !toNext || !online || !transport)
        return; // still being built

    // The rule's optional values force a control only when set; the enabled state of each of the
    // three controls is always applied.
    const OspreyProtocolRule rule = OspreyProtocolRule::forItem(protocol->currentIndex());
    if (rule.toNext)
        toNext->setChecked(*rule.toNext);
    toNext->setEnabled(rule.toNextEnabled);
    if (rule.online)
        online->setChecked(*rule.online);
    online->setEnabled(rule.onlineEnabled);
    if (rule.transport)
        transport->setCurrentIndex(*rule.transport);
    transport->setEnabled(rule.transportEnabled);
}

// Sets the zone's code from its definition before storing the definition, fills empty alarm and
// restore texts and turns both reports on.
void OspreyWindow::setZoneDefinitionText(int row, const QString &text)
{
    FixedTableModel *zones = table(QStringLiteral("ClientDataSet1"));
    for (const auto &entry : kDefinitionCodes)
        if (text == QLatin1String(entry.definition))
            zones->setValue(row, QStringLiteral("Code"), QString::fromLatin1(entry.code));
    zones->setValue(row, QStringLiteral("Zn_Def"), text);
    if (zones->value(row, QStringLiteral("Alarm_Text")).toString().isEmpty())
        zones->setValue(row, QStringLiteral("Alarm_Text"), QStringLiteral("Input %1 Alarm").arg(row + 1));
    if (zones->value(row, QStringLiteral("Restore_Text")).toString().isEmpty())
        zones->setValue(row, QStringLiteral("Restore_Text"), QStringLiteral("Input %1 Restore").arg(row + 1));
    // Every definition chosen, including one that leaves the code as it was, sets both Alarm and
    // Restore to true.
    zones->setValue(row, QStringLiteral("Alarm"), true);
    zones->setValue(row, QStringLiteral("Restore"), true);
}

void OspreyWindow::setZoneModuleText(int row, const QString &text)
{
    // The assignment is checked against all zones as they stand; the text it returns is stored
    // whether accepted or not, and a refusal also shows its warning.
    const osprey::ZoneAssignment assignment = osprey::assignZoneModule(collectValue().rows(osprey::kZones), row, text);
    table(QStringLiteral("ClientDataSet1"))->setValue(row, QStringLiteral("Zn_Module"), assignment.text);
    if (!assignment.accepted)
        modalUi().showWarning(this, assignment.message);
}

// Only the first 8 characters are taken, the width of the serial column.
void OspreyWindow::moduleSerialSetText(int row, const QString &text)
{
    // Zones bound to the module's inputs keep their (module, input).
    const ConfigValue value = collectValue();
    QVector<TableRow> zones = value.rows(osprey::kZones);
    QVector<TableRow> modules = value.rows(osprey::kModules);
    // setModuleSerial works on copies of the rows; afterwards the zone module texts are written
    // back to the table cell by cell, only where they are strings.
    osprey::setModuleSerial(modules, zones, row, text.left(8));
    table(QStringLiteral("ClientDataSet5"))->setValue(row, QStringLiteral("Module_SN"), text.left(8));
    FixedTableModel *zoneTable = table(QStringLiteral("ClientDataSet1"));
    for (int z = 0; z < zones.size(); ++z)
        if (const QString *t = std::get_if<QString>(&zones[z][osprey::kZoneModule]))
            zoneTable->setValue(z, QStringLiteral("Zn_Module"), *t);
    // The zones' module list is rebuilt from the new serials.
    refreshModuleList();
}

void OspreyWindow::refreshModuleList()
{
    // The list comes from the module rows as now shown and replaces the items of the zones' module
    // column.
    const QStringList list = osprey::moduleInputList(collectValue().rows(osprey::kModules));
    table(QStringLiteral("ClientDataSet1"))->setItems(QStringLiteral("Zn_Module"), list);
    if (zones_)
        zones_->follow(zones_->row());
}

ConfigValue OspreyWindow::valueOfImage(const QByteArray &plainImage)
{
    // Row 0 is the panel, whose hardware is the version it reported.
    for (const QString &note : osprey::unknownModuleNotes(plainImage))
        logLine(note);
    // The current value and the reported version text are passed with the image.
    return ospreyImageToValue(plainImage, collectValue(), host().versionText());
}

void OspreyWindow::afterShowValue()
{
    // After a value is shown, the protocol rule and the module list are applied again, so locked
    // controls and module choices match the new value.
    applyProtocolChoice();
    refreshModuleList();
}

void OspreyWindow::openZoneDialog()
{
    auto *grid = findChild<ConfigGrid *>(QStringLiteral("DBGrid1"));
    // The dialog and its row-following connection are made once, so later calls do not add
    // duplicate connections.
    if (!zones_) {
        zones_ = new OspreyZoneDialog(table(QStringLiteral("ClientDataSet1")), this);
        host().translateWindow(zones_, kZonesLanguageFile);
        // The dialog follows the zone the grid is on.
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, zones_,
                [this](const QModelIndex &current) {
                    if (zones_ && current.isValid())
                        zones_->follow(current.row());
                });
    }
    // With no current index the row is -1, so the dialog starts at row 0.
    zones_->follow(std::max(0, grid->currentIndex().row()));
    zones_->adjustSize();
    // Centers the dialog over the window before showing and raising it.
    zones_->move(mapToGlobal(rect().center()) - zones_->rect().center());
    zones_->show();
    zones_->raise();
}

OspreyZoneDialog *OspreyWindow::zoneDialog() const { return zones_.data(); }

void OspreyWindow::languageChanged()
{
    // The base translates the window first; the dialog then gets its own language file.
    ConfiguratorWindow::languageChanged();
    if (!zones_)
        return;
    host().translateWindow(zones_, kZonesLanguageFile);
    zones_->follow(zones_->row()); // its lists as the grid now shows them
}

void OspreyWindow::onClosing()
{
    // The dialog is closed before the base closing steps run.
    if (zones_)
        zones_->close();
    ConfiguratorWindow::onClosing();
}

void registerOsprey()
{
    // Each call of the factory creates a new window.
    ConfiguratorRegistry::add({Model::Osprey, [] { return static_cast<QWidget *>(new OspreyWindow); }, {}});
}

} // namespace aviary
