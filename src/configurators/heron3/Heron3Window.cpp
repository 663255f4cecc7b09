#include "Heron3Window.h"

#include "ConfigGrid.h"
#include "ConfiguratorRegistry.h"
#include "Heron3Layout.h"
#include "Heron3Report.h"
#include "PageTree.h"
#include "PanelClock.h"
#include "Heron3ReportPreview.h"
#include "Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace aviary {

const QString Heron3Window::kApnSetting = setting::Heron3Apn;

namespace {

// Which check each edit box gets, and how many characters it takes (0: no limit).
const std::initializer_list<FormControls::EditRule> kBoxRules = {
    {2, 2, ChangeCheck::Hex, ExitCheck::Account, 4},              // account number
    {12, 12, ChangeCheck::None, ExitCheck::None, 4},              // PIN code
    {30, 31, ChangeCheck::Decimal, ExitCheck::IpOctet, 3},        // entry and exit delay
    {32, 32, ChangeCheck::Decimal, ExitCheck::Int9999, 4},        // bell cut-off
    {35, 35, ChangeCheck::Decimal, ExitCheck::None, 2},           // test period
    {34, 34, ChangeCheck::None, ExitCheck::None, 5},              // remote PGM pulse time
    {6, 6, ChangeCheck::None, ExitCheck::None, 49},               // APN
    {7, 8, ChangeCheck::None, ExitCheck::None, 29},               // GPRS login and password
    {1, 1, ChangeCheck::None, ExitCheck::None, 19},               // GPRS dial string
    {26, 26, ChangeCheck::Decimal, ExitCheck::IpOctet, 3},        // GPRS connection requests
    {13, 14, ChangeCheck::Decimal, ExitCheck::Word65535, 5},      // remote ports
    {18, 25, ChangeCheck::Decimal, ExitCheck::IpOctet, 3},        // remote IP octets
    {4, 4, ChangeCheck::Decimal, ExitCheck::PingInterval, 4},     // ping interval
    {27, 27, ChangeCheck::None, ExitCheck::None, 6},              // data crypting password
    {15, 16, ChangeCheck::Decimal, ExitCheck::Length, heron3::kPhoneLength}, // SMS to CMS
    {5, 5, ChangeCheck::Decimal, ExitCheck::Length, heron3::kPhoneLength},   // SMS to user
    {9, 9, ChangeCheck::Decimal, ExitCheck::Length, heron3::kPhoneLength},
    {11, 11, ChangeCheck::Decimal, ExitCheck::Length, heron3::kPhoneLength}, // dial to user
    {28, 28, ChangeCheck::Decimal, ExitCheck::Length, heron3::kPhoneLength},
    {17, 17, ChangeCheck::None, ExitCheck::Password, 6},          // SMS password towards the CMS
    {10, 10, ChangeCheck::None, ExitCheck::Password, 6},          // SMS remote control password
    {29, 29, ChangeCheck::Decimal, ExitCheck::Length, 2},         // dialling attempts
};

// Secrets are not shown on screen.
const int kHiddenEdits[] = {12, 8, 27, 17, 10};

ConfiguratorTraits heron3Traits()
{
    ConfiguratorTraits t;
    t.model = Model::Heron3;
    t.formName = QStringLiteral("Heron3_cfg");
    t.caption = QStringLiteral("Stork configuration");
    t.configTabCaption = QStringLiteral("Configuration");
    t.defaultConfigFile = QStringLiteral("Heronv3_Default.ncfg");
    return t;
}

// The access point name a new configuration starts with: an operator's
// placeholder, kept as the setting the installer may change (Settings).
QString defaultApn()
{
    QString apn = ReadSetting(Heron3Window::kApnSetting);
    if (apn.isEmpty()) {
        apn = heron3::defaultApn();
        WriteSetting(Heron3Window::kApnSetting, apn);
    }
    return apn;
}

} // namespace

Heron3Window::Heron3Window(QWidget *parent) : ConfiguratorWindow(heron3Traits(), heron3Layout(), parent)
{
    QTreeWidgetItem *main = addTreeNode(QStringLiteral("Main window"), kPageMain);
    addTreeNode(QStringLiteral("Inputs"), kPageInputs, main);
    addTreeNode(QStringLiteral("Outputs"), kPageOutputs, main);
    addTreeNode(QStringLiteral("System Options"), kPageSystemOptions, main);
    addTreeNode(QStringLiteral("Users"), kPageUsers, main);
    addTreeNode(QStringLiteral("GPRS to CMS"), kPageGprsToCms, main);
    addTreeNode(QStringLiteral("SMS to CMS"), kPageSmsToCms, main);
    addTreeNode(QStringLiteral("SMS to User"), kPageSmsToUser, main);
    addTreeNode(QStringLiteral("Dial to User"), kPageDialToUser, main);
    addTreeNode(QStringLiteral("Status Event Summary"), kPageEvents, main);

    addPanelClock();
    buildMainPage();
    buildCommunicationsPage();
    buildGprsPage();
    buildSmsToCmsPage();
    buildSmsToUserPage();
    buildDialToUserPage();
    buildSystemOptionsPage();
    buildInputsPage();
    buildOutputsPage();
    buildUsersPage();
    buildEventsPage();
    addFirmwareNotice();

    FormControls::bindEdits(this, kBoxRules);
    for (int n : kHiddenEdits)
        findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(n))->setEchoMode(QLineEdit::Password);

    // The form's own values, which a default configuration file overrides.
    ConfigValue defaults = layout().defaults();
    defaults.setField(QStringLiteral("apn"), defaultApn());
    showValue(defaults);
    finishSetUp();
}

// ---- rules ----------------------------------------------------------------------

void Heron3Window::newConfigurationShown()
{
    // The setting, not the default file, gives a new configuration its APN.
    if (auto *apn = findChild<QLineEdit *>(QStringLiteral("Edit6")))
        apn->setText(defaultApn());
}

void Heron3Window::applyProtocolChoice()
{
    auto *protocol = findChild<QComboBox *>(QStringLiteral("ComboBox9"));
    auto *online = findChild<QCheckBox *>(QStringLiteral("CheckBox12"));
    auto *transport = findChild<QComboBox *>(QStringLiteral("ComboBox10"));
    auto *toNext = findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
    if (!protocol || !online || !transport || !toNext)
        return; // still being built

    const Heron3ProtocolRule rule = Heron3ProtocolRule::forItem(protocol->currentIndex());
    if (rule.onlineMode)
        online->setChecked(*rule.onlineMode);
    online->setEnabled(rule.onlineModeEnabled);
    if (rule.transport)
        transport->setCurrentIndex(*rule.transport);
    transport->setEnabled(rule.transportEnabled);
    if (rule.toNext)
        toNext->setChecked(*rule.toNext);
    toNext->setEnabled(rule.toNextEnabled);
}

void Heron3Window::afterShowValue()
{
    auto *toNext = findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
    const bool shown = toNext && toNext->isChecked();
    applyProtocolChoice();
    if (toNext)
        toNext->setChecked(shown);
}

// ---- report ---------------------------------------------------------------------

bool Heron3Window::offers(Operation op) const
{
    return op == Operation::PrintReport || ConfiguratorWindow::offers(op);
}

void Heron3Window::printReport()
{
    // What the window shows now, a cell being edited included.
    for (ConfigGrid *grid : findChildren<ConfigGrid *>())
        grid->commitOpenEditor();
    Heron3ReportPreview::open(this, Heron3Report(collectValue()));
}

void registerHeron3()
{
    ConfiguratorRegistry::add({Model::Heron3, [] { return static_cast<QWidget *>(new Heron3Window); }, {}});
}

} // namespace aviary
