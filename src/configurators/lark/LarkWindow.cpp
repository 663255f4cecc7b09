/*
 * Builds the Lark configurator window. Five pages are registered in a tree under "Main window",
 * and each page is a group box of numbered edit boxes, check boxes, combo boxes or a grid. Their
 * object names (EditN, CheckBoxN, ComboBoxN, ClientDataSetN) are the control names larkLayout's
 * fields and tables use. The constructor adds the tree nodes, builds the pages, binds each edit
 * box's checks from kBoxRules and shows the layout's defaults. applyProtocolChoice turns the
 * current ComboBox1 item into a LarkProtocolRule and enforces it on the controls, both on every
 * item change and through afterShowValue. registerLark adds a factory for the window to the
 * configurator registry.
 */
#include "LarkWindow.h"

#include "ConfigGrid.h"
#include "ConfiguratorRegistry.h"
#include "FormControls.h"
#include "LarkLayout.h"
#include "PageTree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace aviary {

namespace {

// Which check each edit box gets, and how many characters it takes (0: no limit).
const std::initializer_list<FormControls::EditRule> kBoxRules = {
    {2, 2, ChangeCheck::Hex, ExitCheck::Account, 4},        // account number
    {3, 3, ChangeCheck::Decimal, ExitCheck::Int9999, 4},    // test time
    {4, 15, ChangeCheck::Decimal, ExitCheck::IpOctet, 3},   // own, gateway, mask octets
    {23, 30, ChangeCheck::Decimal, ExitCheck::IpOctet, 3},  // remote octets
    {21, 22, ChangeCheck::Decimal, ExitCheck::Word65535, 5}, // remote ports
    {31, 36, ChangeCheck::Hex, ExitCheck::Length, 2},       // MAC bytes
    {37, 37, ChangeCheck::None, ExitCheck::Password, 6},    // data link password
    {1, 1, ChangeCheck::None, ExitCheck::None, 0},          // EBS serial number
    {16, 16, ChangeCheck::None, ExitCheck::None, 3},        // ping time
    {17, 17, ChangeCheck::None, ExitCheck::None, 2},        // RRK1 slave address
    {18, 18, ChangeCheck::None, ExitCheck::None, 3},        // communication timeout
};

// Group boxes inside the pages take the numbers the pages leave free.
const int kInnerGroupNumbers[] = {2, 4, 7, 8, 9, 10, 11, 13, 14, 15};

// Names and captions ConfiguratorWindow takes for this model. defaultConfigFile is the file whose
// values override the form defaults shown in the constructor.
ConfiguratorTraits larkTraits()
{
    ConfiguratorTraits t;
    t.model = Model::Lark;
    t.formName = QStringLiteral("Lark_cfg");
    t.caption = QStringLiteral("Lark cconfiguration");
    t.configTabCaption = QStringLiteral("Lark Configuration");
    t.defaultConfigFile = QStringLiteral("Lark_Default.ncfg");
    return t;
}

} // namespace

// Each tree node and its page share a kPage constant, so a node selects the group box addPage
// makes for it.
LarkWindow::LarkWindow(QWidget *parent) : ConfiguratorWindow(larkTraits(), larkLayout(), parent)
{
    QTreeWidgetItem *main = addTreeNode(QStringLiteral("Main window"), kPageMain);
    addTreeNode(QStringLiteral("Ethernet TCP/IP options"), kPageEthernet, main);
    addTreeNode(QStringLiteral("Outputs"), kPageOutputs, main);
    addTreeNode(QStringLiteral("Inputs"), kPageInputs, main);
    addTreeNode(QStringLiteral("Status Event Summary"), kPageEvents, main);

    buildMainPage();
    buildEthernetPage();
    buildOutputsPage();
    buildInputsPage();
    buildEventsPage();

    // Every box numbered in kBoxRules must already exist at this point, so binding follows the
    // page builders.
    FormControls::bindEdits(this, kBoxRules);
    // Edit37 is created by buildEthernetPage, and findChild's result is used without a null check,
    // so this line must stay after the pages are built.
    findChild<QLineEdit *>(QStringLiteral("Edit37"))->setEchoMode(QLineEdit::Password);

    // The form's own values, which a default configuration file overrides.
    showValue(layout().defaults());
    finishSetUp();
}

// ---- pages --------------------------------------------------------------------

void LarkWindow::buildMainPage()
{
    // The pages take GroupBox1, 3, 5, 6 and 12, and kInnerGroupNumbers lists the numbers left for
    // inner boxes.
    QGroupBox *page = addPage(kPageMain, QStringLiteral("GroupBox1"), QStringLiteral("Main window"));
    auto *grid = new QGridLayout(page);

    QLineEdit *account = FormControls::edit(2, page);
    // Each label() call takes the next Label number, so the order of these calls fixes the object
    // names the language file refers to. A unit label passed with nullptr also takes a number.
    grid->addWidget(controls_.label(QStringLiteral("Account Number"), account, page), 0, 0);
    grid->addWidget(account, 0, 1);
    grid->addWidget(controls_.label(QStringLiteral("(hex)"), nullptr, page), 0, 2);

    QLineEdit *testTime = FormControls::edit(3, page);
    grid->addWidget(controls_.label(QStringLiteral("Test time"), testTime, page), 1, 0);
    grid->addWidget(testTime, 1, 1);
    grid->addWidget(controls_.label(QStringLiteral("min"), nullptr, page), 1, 2);

    // The check box spans all three columns. Stretching column 3 and row 3 keeps the controls
    // packed at the top left.
    grid->addWidget(FormControls::checkBox(2, QStringLiteral("Use internal account"), page), 2, 0, 1, 3);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(3, 1);
}

void LarkWindow::buildEthernetPage()
{
    QGroupBox *page = addPage(kPageEthernet, QStringLiteral("GroupBox6"), QStringLiteral("Ethernet TCP/IP options"));
    auto *columns = new QHBoxLayout(page);

    // Addresses.
    auto *addresses = new QGridLayout;
    // ownAddressRows returns the first row after the rows it fills, and the following rows
    // continue from there.
    int row = controls_.ownAddressRows(addresses, 0, page);
    // byteBoxes gets a caption, the first Edit number, a box count and a separator: MAC uses
    // Edit31..Edit36 with ":", Remote IP 1 Edit23..Edit26 and Remote IP 2 Edit27..Edit30 with ".".
    controls_.byteBoxes(addresses, row++, QStringLiteral("MAC Address"), 31, 6, QStringLiteral(":"), page);
    controls_.byteBoxes(addresses, row++, QStringLiteral("Remote IP 1"), 23, 4, QStringLiteral("."), page);
    QLineEdit *port1 = FormControls::edit(21, page);
    addresses->addWidget(controls_.label(QStringLiteral("Remote port 1"), port1, page), row, 0);
    addresses->addWidget(port1, row++, 1, Qt::AlignLeft);
    controls_.byteBoxes(addresses, row++, QStringLiteral("Remote IP 2"), 27, 4, QStringLiteral("."), page);
    QLineEdit *port2 = FormControls::edit(22, page);
    addresses->addWidget(controls_.label(QStringLiteral("Remote port 2"), port2, page), row, 0);
    addresses->addWidget(port2, row++, 1, Qt::AlignLeft);
    addresses->addWidget(FormControls::checkBox(3, QStringLiteral("To Next"), page), row++, 0, 1, 2);
    QLineEdit *password = FormControls::edit(37, page);
    addresses->addWidget(
        controls_.label(QStringLiteral("TCP/IP data crypting password (6 symbols):"), password, page), row++, 0, 1, 2);
    addresses->addWidget(password, row++, 0, 1, 2, Qt::AlignLeft);
    addresses->setRowStretch(row, 1);
    columns->addLayout(addresses);
    columns->addSpacing(12);

    // How the data goes to the receivers.
    auto *link = new QGridLayout;
    row = 0;
    QComboBox *protocol = FormControls::comboBox(1, itemsOf(QStringLiteral("dataProtocol")), page);
    link->addWidget(controls_.label(QStringLiteral("TCP data protocol:"), protocol, page), row, 0);
    link->addWidget(protocol, row++, 1);
    QComboBox *transport = FormControls::comboBox(2, itemsOf(QStringLiteral("transportProtocol")), page);
    link->addWidget(controls_.label(QStringLiteral("Transport Protocol"), transport, page), row, 0);
    link->addWidget(transport, row++, 1);

    // Each call takes the next entry of kInnerGroupNumbers, so EBS Settings becomes GroupBox2 and
    // RRK1 Settings GroupBox4. This holds because nextGroup_ starts at 0 and this page is its only
    // user.
    const auto groupName = [this] { return QStringLiteral("GroupBox%1").arg(kInnerGroupNumbers[nextGroup_++]); };
    // Edit1 here and Edit17 below are the boxes LarkProtocolRule::serialEnabled and
    // slaveAddressEnabled refer to.
    link->addWidget(controls_.editGroup(groupName(), QStringLiteral("EBS Settings"), 1, QStringLiteral("Serial Number:"),
                                        page),
                    row++, 0, 1, 2);
    link->addWidget(controls_.editGroup(groupName(), QStringLiteral("RRK1 Settings"), 17,
                                        QStringLiteral("Slave Address:"), page),
                    row++, 0, 1, 2);

    link->addWidget(FormControls::checkBox(4, QStringLiteral("PING enable"), page), row++, 0, 1, 2);
    QLineEdit *ping = FormControls::edit(16, page);
    QHBoxLayout *pingRow = FormControls::withUnit(ping, controls_.label(QStringLiteral("s"), nullptr, page));
    link->addWidget(controls_.label(QStringLiteral("PING time:"), ping, page), row, 0); // after its unit: Label numbers
    link->addLayout(pingRow, row++, 1);
    link->setRowStretch(row, 1);
    columns->addLayout(link);
    columns->addStretch(1);

    // Every change of the protocol item re-runs the rule. The signal's index argument is dropped,
    // because applyProtocolChoice reads the combo box itself.
    connect(protocol, &QComboBox::currentIndexChanged, this, &LarkWindow::applyProtocolChoice);
}

void LarkWindow::buildOutputsPage()
{
    QGroupBox *page = addPage(kPageOutputs, QStringLiteral("GroupBox3"), QStringLiteral("Outputs"));
    auto *grid = new QGridLayout(page);
    // PGM1 reads its items from pgm1Function and PGM2 from pgm2Function. In the layout both lists
    // are pgmFunctions.
    const QStringList functions = itemsOf(QStringLiteral("pgm1Function"));

    QComboBox *pgm1 = FormControls::comboBox(8, functions, page);
    grid->addWidget(controls_.label(QStringLiteral("PGM1"), pgm1, page), 0, 0);
    grid->addWidget(pgm1, 0, 1);
    grid->addWidget(FormControls::checkBox(5, QStringLiteral("PGM1 invert"), page), 0, 2);

    QComboBox *pgm2 = FormControls::comboBox(9, itemsOf(QStringLiteral("pgm2Function")), page);
    grid->addWidget(controls_.label(QStringLiteral("PGM2"), pgm2, page), 1, 0);
    grid->addWidget(pgm2, 1, 1);
    grid->addWidget(FormControls::checkBox(6, QStringLiteral("PGM2 invert"), page), 1, 2);

    QLineEdit *timeout = FormControls::edit(18, page);
    // The unit label "s" is created before the caption label, as on the PING row, which decides
    // their Label numbers.
    QHBoxLayout *timeoutRow = FormControls::withUnit(timeout, controls_.label(QStringLiteral("s"), nullptr, page));
    grid->addWidget(controls_.label(QStringLiteral("Communication Timeout:"), timeout, page), 2, 0);
    grid->addLayout(timeoutRow, 2, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(3, 1);
}

void LarkWindow::buildInputsPage()
{
    QGroupBox *page = addPage(kPageInputs, QStringLiteral("GroupBox5"), QStringLiteral("Inputs"));
    auto *box = new QVBoxLayout(page);
    using Kind = TableColumn::Kind;
    // Each entry's first string is the column name inputsTable uses in LarkLayout.cpp ("Zone_ID",
    // "Alarm", ...). The two Boolean columns carry two more texts each.
    ConfigGrid *grid = addTable(QStringLiteral("ClientDataSet1"), QStringLiteral("DBGrid1"),
                                {
                                    {QStringLiteral("Zone_ID"), QStringLiteral("Zn"), Kind::Integer, 0, true},
                                    {QStringLiteral("Zn_Name"), QStringLiteral("Zn Name"), Kind::Text, 20, true},
                                    {QStringLiteral("Alarm"), QStringLiteral("Alarm"), Kind::Boolean, 0, false,
                                     QStringLiteral("Alarm Enable"), QStringLiteral("Alarm Disable")},
                                    {QStringLiteral("Restore"), QStringLiteral("Restore"), Kind::Boolean, 0, false,
                                     QStringLiteral("Restore Enable"), QStringLiteral("Restore Disable")},
                                    {QStringLiteral("Alarm_Code"), QStringLiteral("Alarm Code"), Kind::Code, 9},
                                    {QStringLiteral("Restore_Code"), QStringLiteral("Restore Code"), Kind::Code, 9},
                                    {QStringLiteral("Zone_Type"), QStringLiteral("Type"), Kind::Text, 10, true},
                                },
                                page);
    box->addWidget(grid);
}

void LarkWindow::buildEventsPage()
{
    QGroupBox *page = addPage(kPageEvents, QStringLiteral("GroupBox12"), QStringLiteral("Status Events"));
    auto *box = new QVBoxLayout(page);
    using Kind = TableColumn::Kind;
    // The column names match statusEventsTable's: Event_ID, Event_Name, Event_Code.
    ConfigGrid *grid = addTable(QStringLiteral("ClientDataSet2"), QStringLiteral("DBGrid2"),
                                {
                                    {QStringLiteral("Event_ID"), QStringLiteral("ID"), Kind::Integer, 0, true},
                                    {QStringLiteral("Event_Name"), QStringLiteral("Name of Status Event"), Kind::Text,
                                     50, true},
                                    {QStringLiteral("Event_Code"), QStringLiteral("Event Code"), Kind::Code, 9},
                                },
                                page);
    box->addWidget(grid);
}

// ---- rules ----------------------------------------------------------------------

void LarkWindow::applyProtocolChoice()
{
    auto *protocol = findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    auto *toNext = findChild<QCheckBox *>(QStringLiteral("CheckBox3"));
    // The lookup is by object name, so both controls must have been created under this window.
    if (!protocol || !toNext)
        return; // still being built

    // currentIndex is -1 when nothing is selected, which forItem treats as "everything free".
    const LarkProtocolRule rule = LarkProtocolRule::forItem(protocol->currentIndex());
    // applyLinkRule receives the forced transport item and the enabling for transport, serial
    // number and slave address. When it returns false, To Next is left as it is.
    if (!FormControls::applyLinkRule(
            this, {rule.transport, rule.transportEnabled, rule.serialEnabled, rule.slaveAddressEnabled}))
        return;
    // Only EBS and RRK1 force To Next, both to off. Enabling is set on every call, so going back
    // to NRV 01 re-enables the box without changing its state.
    if (rule.toNext)
        toNext->setChecked(*rule.toNext);
    toNext->setEnabled(rule.toNextEnabled);
}

void registerLark()
{
    // The factory makes a parentless LarkWindow as a QWidget. The third part of the entry is left
    // empty.
    ConfiguratorRegistry::add({Model::Lark, [] { return static_cast<QWidget *>(new LarkWindow); }, {}});
}

} // namespace aviary
