/*
 * Builds the three-page configurator window for the Finch and, through Finchv2Window, for the
 * Finchv2, which reuses it without a few controls. The constructor adds the tree nodes, builds
 * each page, binds the numbered edit boxes to kBoxRules, shows the layout's defaults and finishes
 * set-up. Inner group boxes take their names from a fixed list, in the order the pages create
 * them. After a value is shown, the protocol and custom-MAC rules are applied again. The Finch
 * writes through a sealed sequence on the write thread with the key installed for the Finch; the
 * Finchv2 sends firmware over USB and refuses write, save and open.
 */
#include "FinchWindow.h"

#include "ConfigGrid.h"
#include "ConfiguratorHost.h"
#include "ConfiguratorRegistry.h"
#include "FinchLayout.h"
#include "FixedTableModel.h"
#include "ImageKeys.h"
#include "MsClock.h"
#include "PageTree.h"
#include "ProgramText.h"
#include "SealedWrite.h"
#include "TypingLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace aviary {

namespace {

// Each rule covers an inclusive range of Edit numbers, the n that FormControls::edit(n) and
// byteBoxes give a box. So 31 to 36 are the six MAC boxes starting at kFirstMacBox, 23 to 26 are
// the primary receiver address and 27 to 30 are the backup address.
const std::initializer_list<FormControls::EditRule> kBoxRules = {
    {2, 2, ChangeCheck::Hex, ExitCheck::Account, 4},         // account number
    {3, 3, ChangeCheck::Decimal, ExitCheck::Word65535, 5},   // test time
    {20, 22, ChangeCheck::Decimal, ExitCheck::Word65535, 5}, // pulse time, receiver ports
    {4, 15, ChangeCheck::Decimal, ExitCheck::IpOctet, 3},    // own, gateway, mask octets
    {23, 30, ChangeCheck::Decimal, ExitCheck::IpOctet, 3},   // receiver octets
    {31, 36, ChangeCheck::Hex, ExitCheck::Length, 2},        // custom MAC bytes
    {37, 37, ChangeCheck::None, ExitCheck::Password, 6},     // data link password
    {1, 1, ChangeCheck::Decimal, ExitCheck::None, 5},        // EBS serial number
    {17, 17, ChangeCheck::Decimal, ExitCheck::None, 2},      // RRK1 slave address
    {16, 16, ChangeCheck::Decimal, ExitCheck::PingTime, 3},  // ping time
    {18, 18, ChangeCheck::None, ExitCheck::None, 4},         // return to the primary receiver
};

// Group boxes inside the pages take the numbers the pages leave free.
const int kInnerGroupNumbers[] = {2, 4, 7, 9, 10, 11}; // Account, Timers, Panel Type, Data Protocol Settings, EBS, RRK1

// One box per byte, which matches the 31 to 36 range in kBoxRules.
constexpr int kMacBoxes = 6;

// These are the reasons Finchv2Window::unavailableReason gives. The first covers both writing to
// the device and storing to a file.
const ProgramText kCannotWriteOrSave("Finchv2CannotWriteOrSave",
                                     "Aviary cannot write or save a Finchv2 configuration; it can read and show one");
const ProgramText kCannotOpen("Finchv2CannotOpen",
                              "Aviary opens no configuration files for the Finchv2; it can read its configuration from "
                              "the device and show it");
// applyCustomMacChoice finds Edit31 to Edit36 from this and kMacBoxes.
constexpr int kFirstMacBox = 31;

// The Finch, shown as Wren, writes on the write thread and reports a bad default file.
ConfiguratorTraits finchTraits()
{
    ConfiguratorTraits t;
    t.model = Model::Finch;
    t.formName = QStringLiteral("Finch_cfg");
    t.caption = QStringLiteral("Wren configuration");
    t.configTabCaption = QStringLiteral("Wren Configuration");
    t.defaultConfigFile = QStringLiteral("Finch_Default.ncfg");
    t.reportBadDefault = true;
    t.writesOnThread = true;
    return t;
}

// It starts from the Finch traits, so reportBadDefault and defaultConfigFile carry over. It then
// turns off the threaded write and sends firmware over USB instead.
ConfiguratorTraits finchv2Traits()
{
    ConfiguratorTraits t = finchTraits();
    t.model = Model::Finchv2;
    t.formName = QStringLiteral("Finchv2_cfg");
    t.caption = QStringLiteral("Finch cconfiguration");
    t.configTabCaption = QStringLiteral("Finchv2 Configuration"); // the model as the Devices menu names it
    t.writesOnThread = false;
    t.firmwareOverUsb = true;
    return t;
}

} // namespace

// Each byte becomes two upper-case hex digits, and the digits are joined by colons. The uint8_t
// cast keeps bytes of 0x80 and up from sign-extending, so char -1 becomes FF. Bytes 00 1B 2C give
// "00:1B:2C", and an empty array gives an empty string.
QString macText(const QByteArray &mac)
{
    QStringList pairs;
    for (char b : mac)
        pairs << QStringLiteral("%1").arg(uint8_t(b), 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(QLatin1Char(':'));
}

// The Finch proper: its own traits and layout, with every control built.
FinchWindow::FinchWindow(QWidget *parent) : FinchWindow(finchTraits(), finchLayout(), false, parent) {}

// secondVersion_ is set in the initializer list before the page builders run, because they read it
// to leave controls out.
FinchWindow::FinchWindow(const ConfiguratorTraits &traits, const Layout &imageLayout, bool secondVersion, QWidget *parent)
    : ConfiguratorWindow(traits, imageLayout, parent), secondVersion_(secondVersion)
{
    addTreeNode(QStringLiteral("System Settings"), kPageMain);
    addTreeNode(QStringLiteral("Ethernet TCP/IP options"), kPageEthernet);
    addTreeNode(QStringLiteral("Module Events"), kPageEvents);

    // The page order fixes the order of the innerGroup and nextGroupName calls, and so which
    // GroupBox number each group gets.
    buildSystemPage();
    buildEthernetPage();
    buildEventsPage();

    // The rules are bound only once all pages exist, since they refer by number to edits that the
    // builders create.
    FormControls::bindEdits(this, kBoxRules);
    // buildEthernetPage creates Edit37 in both versions, so the lookup is used without a check.
    findChild<QLineEdit *>(QStringLiteral("Edit37"))->setEchoMode(QLineEdit::Password);

    // The form's own values, which a default configuration file overrides.
    showValue(layout().defaults());
    finishSetUp();
}

// Hands out kInnerGroupNumbers in order, one number per call. Both versions make exactly six
// calls, so a new inner group needs a new entry in that array; a seventh call would read past its
// end.
QString FinchWindow::nextGroupName() { return QStringLiteral("GroupBox%1").arg(kInnerGroupNumbers[nextGroup_++]); }

// The page-level groups (1, 3, 5, 6 and 12) are named directly and take no slot from the list.
QGroupBox *FinchWindow::innerGroup(const QString &title, QWidget *parent)
{
    auto *group = new QGroupBox(title, parent);
    group->setObjectName(nextGroupName());
    return group;
}

// ---- pages --------------------------------------------------------------------

void FinchWindow::buildSystemPage()
{
    QGroupBox *page = addPage(kPageMain, QStringLiteral("GroupBox1"), QStringLiteral("System Settings"));
    auto *pageLayout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    pageLayout->addLayout(top);

    QGroupBox *account = innerGroup(QStringLiteral("Account"), page);
    auto *accountGrid = new QGridLayout(account);
    QLineEdit *number = FormControls::edit(2, account);
    accountGrid->addWidget(controls_.label(QStringLiteral("Account Number"), number, account), 0, 0);
    accountGrid->addLayout(FormControls::withUnit(number, controls_.label(QStringLiteral("(hex)"), nullptr, account)), 0, 1);
    accountGrid->addWidget(FormControls::checkBox(2, QStringLiteral("Use internal account"), account), 1, 0, 1, 2);
    accountGrid->setRowStretch(2, 1);
    top->addWidget(account);

    QGroupBox *timers = innerGroup(QStringLiteral("Timers"), page);
    auto *timersGrid = new QGridLayout(timers);
    QLineEdit *testTime = FormControls::edit(3, timers);
    timersGrid->addWidget(controls_.label(QStringLiteral("Test time"), testTime, timers), 0, 0);
    timersGrid->addLayout(FormControls::withUnit(testTime, controls_.label(QStringLiteral("min"), nullptr, timers)), 0, 1);
    QLineEdit *returnTime = FormControls::edit(18, timers);
    timersGrid->addWidget(controls_.label(QStringLiteral("Time Return to Primary IP"), returnTime, timers), 1, 0);
    timersGrid->addLayout(FormControls::withUnit(returnTime, controls_.label(QStringLiteral("min"), nullptr, timers)), 1, 1);
    timersGrid->setRowStretch(2, 1);
    top->addWidget(timers);
    top->addStretch(1);

    QGroupBox *panel = innerGroup(QStringLiteral("Panel Type"), page);
    auto *panelLayout = new QHBoxLayout(panel);
    QComboBox *panelType = FormControls::comboBox(3, itemsOf(QStringLiteral("panelType")), panel);
    panelType->setMaxVisibleItems(14);
    panelLayout->addWidget(panelType);
    panelLayout->addStretch(1);
    pageLayout->addWidget(panel);

    // Output and Input are named by hand with numbers the list skips, so they use up no entry in
    // it.
    auto *output = new QGroupBox(QStringLiteral("Output"), page);
    output->setObjectName(QStringLiteral("GroupBox3"));
    auto *outputGrid = new QGridLayout(output);
    QComboBox *pgm1 = FormControls::comboBox(8, itemsOf(QStringLiteral("pgm1Function")), output);
    outputGrid->addWidget(controls_.label(QStringLiteral("PGM1"), pgm1, output), 0, 0);
    outputGrid->addWidget(pgm1, 0, 1);
    outputGrid->addWidget(FormControls::checkBox(5, QStringLiteral("PGM1 invert"), output), 0, 2);
    // Only the Finch gets PGM Mode (ComboBox4) and Pulse Time (Edit20).
    if (!secondVersion_) {
        QComboBox *mode = FormControls::comboBox(4, itemsOf(QStringLiteral("pgmMode")), output);
        outputGrid->addWidget(controls_.label(QStringLiteral("PGM Mode"), mode, output), 1, 0);
        outputGrid->addWidget(mode, 1, 1);
        QLineEdit *pulse = FormControls::edit(20, output);
        outputGrid->addWidget(controls_.label(QStringLiteral("Pulse Time"), pulse, output), 2, 0);
        outputGrid->addLayout(FormControls::withUnit(pulse, controls_.label(QStringLiteral("sec"), nullptr, output)), 2, 1);
    }
    outputGrid->setColumnStretch(3, 1);
    pageLayout->addWidget(output);

    auto *input = new QGroupBox(QStringLiteral("Input"), page);
    input->setObjectName(QStringLiteral("GroupBox5"));
    auto *inputLayout = new QVBoxLayout(input);
    using Kind = TableColumn::Kind;
    TableColumn alarm{QStringLiteral("Alarm"), QStringLiteral("A"), Kind::Boolean, 0, false,
                      QStringLiteral("Alarm Enable"), QStringLiteral("Alarm Disable")};
    TableColumn restore{QStringLiteral("Restore"), QStringLiteral("R"), Kind::Boolean, 0, false,
                        QStringLiteral("Restore Enable"), QStringLiteral("Restore Disable")};
    // Both boolean columns show their caption only after a click in the current cell, which
    // CheckBoxDelegate handles through captionOnToggle.
    alarm.captionOnToggle = restore.captionOnToggle = true;
    TableColumn type{QStringLiteral("Zone_Type"), QStringLiteral("Type"), Kind::PickList, 10};
    // The Finchv2 offers the list but stores no zone type.
    type.items = secondVersion_ ? QStringList{QStringLiteral("NO"), QStringLiteral("NC")}
                                : finchLayout().table(QStringLiteral("inputs"))->column(QStringLiteral("type"))->items;
    ConfigGrid *inputs = addTable(QStringLiteral("ClientDataSet1"), QStringLiteral("DBGrid1"),
                                  {
                                      {QStringLiteral("Zone_ID"), QStringLiteral("ID"), Kind::Integer, 0, true},
                                      {QStringLiteral("Zn_Name"), QStringLiteral("Zn Name"), Kind::Text, 20, true},
                                      alarm,
                                      restore,
                                      {QStringLiteral("Alarm_Code"), QStringLiteral("Alarm Code"), Kind::Code, 9},
                                      {QStringLiteral("Restore_Code"), QStringLiteral("Restore Code"), Kind::Code, 9},
                                      type,
                                  },
                                  input);
    // Zn_Name stays in the model but is hidden from the grid.
    inputs->setColumnHidden(inputs->tableModel()->columnOf(QStringLiteral("Zn_Name")), true);
    inputLayout->addWidget(inputs);
    pageLayout->addWidget(input);
    pageLayout->addStretch(1);
}

void FinchWindow::buildEthernetPage()
{
    QGroupBox *page = addPage(kPageEthernet, QStringLiteral("GroupBox6"), QStringLiteral("Ethernet TCP/IP options"));
    auto *columns = new QHBoxLayout(page);

    auto *addresses = new QGridLayout;
    // ownAddressRows fills rows from 0 and returns the next free row. Each later line then
    // advances row, so the rows stack below it.
    int row = controls_.ownAddressRows(addresses, 0, page);
    QCheckBox *customMac = nullptr; // the Finchv2 always uses and shows its MAC bytes
    if (!secondVersion_) {
        customMac = FormControls::checkBox(3, QStringLiteral("Use Custom MAC"), page);
        addresses->addWidget(customMac, row++, 0, 1, 2);
    }
    // Edit31 to Edit36, separated by colons.
    controls_.byteBoxes(addresses, row++, QStringLiteral("MAC Address"), kFirstMacBox, kMacBoxes, QStringLiteral(":"),
                        page);
    QLineEdit *ownMac = FormControls::edit(19, page);
    ownMac->setReadOnly(true);
    // 17 characters, the length macText gives six bytes: 12 hex digits and 5 colons.
    setTypingLimit(ownMac, int(QStringLiteral("DD:DD:DD:DD:DD:DD").size()));
    addresses->addWidget(controls_.label(QStringLiteral("Internal MAC Address"), ownMac, page), row, 0);
    addresses->addWidget(ownMac, row++, 1, Qt::AlignLeft);
    // Edit23 to Edit26; the primary port follows in Edit21.
    controls_.byteBoxes(addresses, row++, QStringLiteral("Primary IP "), 23, 4, QStringLiteral("."), page);
    QLineEdit *port1 = FormControls::edit(21, page);
    addresses->addWidget(controls_.label(QStringLiteral("Primary Port"), port1, page), row, 0);
    addresses->addWidget(port1, row++, 1, Qt::AlignLeft);
    // Edit27 to Edit30; the backup port follows in Edit22.
    controls_.byteBoxes(addresses, row++, QStringLiteral("Backup IP"), 27, 4, QStringLiteral("."), page);
    QLineEdit *port2 = FormControls::edit(22, page);
    addresses->addWidget(controls_.label(QStringLiteral("Backup Port"), port2, page), row, 0);
    addresses->addWidget(port2, row++, 1, Qt::AlignLeft);
    QLineEdit *password = FormControls::edit(37, page);
    addresses->addWidget(controls_.label(QStringLiteral("Password (6 symbols):"), password, page), row, 0);
    addresses->addWidget(password, row++, 1, Qt::AlignLeft);
    addresses->setRowStretch(row, 1);
    columns->addLayout(addresses);
    columns->addSpacing(12);

    auto *link = new QGridLayout;
    row = 0;
    QComboBox *transport = FormControls::comboBox(2, itemsOf(QStringLiteral("transportProtocol")), page);
    link->addWidget(controls_.label(QStringLiteral("Transport Protocol"), transport, page), row, 0);
    link->addWidget(transport, row++, 1);

    QGroupBox *data = innerGroup(QStringLiteral("Data Protocol Settings"), page);
    auto *dataGrid = new QGridLayout(data);
    int dataRow = 0;
    QComboBox *protocol = FormControls::comboBox(1, itemsOf(QStringLiteral("dataProtocol")), data);
    dataGrid->addWidget(controls_.label(QStringLiteral("TCP data protocol:"), protocol, data), dataRow, 0);
    dataGrid->addWidget(protocol, dataRow++, 1);

    // EBS and RRK1 take the fifth and sixth names from the list, and hold edits 1 and 17.
    dataGrid->addWidget(controls_.editGroup(nextGroupName(), QStringLiteral("EBS Settings"), 1,
                                            QStringLiteral("Serial Number:"), data),
                        dataRow++, 0, 1, 2);
    dataGrid->addWidget(controls_.editGroup(nextGroupName(), QStringLiteral("RRK1 Settings"), 17,
                                            QStringLiteral("Slave Address:"), data),
                        dataRow++, 0, 1, 2);

    dataGrid->addWidget(FormControls::checkBox(4, QStringLiteral("PING enable"), data), dataRow++, 0, 1, 2);
    QLineEdit *ping = FormControls::edit(16, data);
    dataGrid->addWidget(controls_.label(QStringLiteral("PING time:"), ping, data), dataRow, 0);
    dataGrid->addLayout(FormControls::withUnit(ping, controls_.label(QStringLiteral("s"), nullptr, data)), dataRow++, 1);
    link->addWidget(data, row++, 0, 1, 2);
    link->setRowStretch(row, 1);
    columns->addLayout(link);
    columns->addStretch(1);

    // Connected only after every control exists. The slot ignores the index it is passed and reads
    // ComboBox1 itself. Only the Finch has a custom MAC box to connect.
    connect(protocol, &QComboBox::currentIndexChanged, this, &FinchWindow::applyProtocolChoice);
    if (customMac)
        connect(customMac, &QCheckBox::toggled, this, &FinchWindow::applyCustomMacChoice);
}

void FinchWindow::buildEventsPage()
{
    QGroupBox *page = addPage(kPageEvents, QStringLiteral("GroupBox12"), QStringLiteral("Module Events  Summary"));
    auto *box = new QVBoxLayout(page);
    using Kind = TableColumn::Kind;
    ConfigGrid *grid = addTable(QStringLiteral("ClientDataSet2"), QStringLiteral("DBGrid2"),
                                {
                                    {QStringLiteral("Event_ID"), QStringLiteral("ID"), Kind::Integer, 0, true},
                                    {QStringLiteral("Event_Name"), QStringLiteral("Name of Event"), Kind::Text, 50,
                                     true},
                                    {QStringLiteral("Event_Code"), QStringLiteral("Event Code"), Kind::Code, 9},
                                },
                                page);
    box->addWidget(grid);
}

// ---- rules ----------------------------------------------------------------------

void FinchWindow::afterShowValue()
{
    // Makes the enabled controls and the MAC boxes match the protocol and custom-MAC settings of
    // the value just shown.
    applyProtocolChoice();
    applyCustomMacChoice();
}

void FinchWindow::applyProtocolChoice()
{
    // The data protocol combo, made by comboBox(1, ...).
    auto *protocol = findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    if (!protocol)
        return; // still being built
    // The current item index chooses the rule. The rule gives the transport to force and says
    // whether the transport, serial and slave address controls are enabled.
    const FinchProtocolRule rule = FinchProtocolRule::forItem(protocol->currentIndex());
    FormControls::applyLinkRule(this, {rule.transport, rule.transportEnabled, rule.serialEnabled,
                                       rule.slaveAddressEnabled});
}

void FinchWindow::applyCustomMacChoice()
{
    // Only the Finch has CheckBox3. In the Finchv2 this returns at once, so its MAC boxes stay
    // enabled and keep whatever bytes they show.
    auto *customMac = findChild<QCheckBox *>(QStringLiteral("CheckBox3"));
    if (!customMac)
        return;
    const bool on = customMac->isChecked();
    for (int i = 0; i < kMacBoxes; ++i) {
        auto *box = findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(kFirstMacBox + i));
        // A MAC box that does not exist is skipped.
        if (!box)
            continue;
        box->setEnabled(on);
        // Turning the option off clears every box. Turning it on keeps the bytes already typed and
        // fills only the empty boxes.
        if (!on)
            box->clear();
        else if (box->text().isEmpty())
            box->setText(QStringLiteral("00")); // an empty box cannot be stored; 00 is what it stood for
    }
}

void FinchWindow::macReceived(const QByteArray &mac)
{
    // With six bytes, the text exactly fills the 17-character limit set for Edit19.
    if (auto *box = findChild<QLineEdit *>(QStringLiteral("Edit19")))
        box->setText(macText(mac));
}

// The field is ignored: every unknown code is described as a Finch panel value.
QString FinchWindow::unknownCodeText(const FieldDescriptor &, int code) const { return finch::unknownPanelText(code); }

std::optional<ConfiguratorWindow::ThreadedWrite> FinchWindow::threadedWrite(const QByteArray &plainImage)
{
    // The key is the one installed for Model::Finch, whichever window calls this. A missing key or
    // one of the wrong length means no threaded write is offered.
    const QByteArray key = ImageKeys::installed().keyFor(Model::Finch);
    if (key.size() != ImageKeys::kKeyLength)
        return std::nullopt;
    ThreadedWrite write;
    write.progressMaximum = SealedWrite::kProgressMaximum;
    // The key and the image are copied into the sequence, which runs later on the write thread and
    // uses this window's exchange() there.
    write.sequence = [this, key, plainImage](const WriteThreadSteps &steps) -> ThreadedWriteEnd {
        const SealedWrite::Result result = SealedWrite::run(exchange(), steps.transport(), key, plainImage, steps.waiting());
        // Success is reported only for Outcome::Sent; every other outcome gives its message and a
        // log line.
        return {SealedWrite::message(result.outcome), SealedWrite::failureLogLine(result),
                result.outcome == SealedWrite::Outcome::Sent};
    };
    return write;
}

// ---- Finchv2 ---------------------------------------------------------------------

Finchv2Window::Finchv2Window(QWidget *parent) : FinchWindow(finchv2Traits(), finchv2Layout(), true, parent)
{
    // The lambdas hold the host by reference. The clock start is captured once, so the elapsed
    // time counts milliseconds since this window was built.
    ConfiguratorHost &usbHost = host();
    exchange().firmware().useUsb({
        [&usbHost](const QByteArray &bytes) { return usbHost.writeUsbReports(bytes); },
        [&usbHost](const QByteArray &text) { return usbHost.writeUsbText(text); },
        [&usbHost, start = usbHost.clock().now()] { return qint64(ElapsedMs(start, usbHost.clock().now())); },
        [&usbHost] { return usbHost.usbWriteError(); },
    });
}

// Write, store and load are withheld; every other operation is whatever FinchWindow offers.
bool Finchv2Window::offers(Operation op) const
{
    switch (op) {
    case Operation::WriteDevice:
    case Operation::StoreToFileBuffer:
    case Operation::LoadFromFileBuffer:
        return false;
    default:
        return FinchWindow::offers(op);
    }
}

// Gives a reason for each operation that offers() refuses, and an empty string for the rest.
QString Finchv2Window::unavailableReason(Operation op) const
{
    switch (op) {
    case Operation::WriteDevice:
    case Operation::StoreToFileBuffer:
        return kCannotWriteOrSave;
    case Operation::LoadFromFileBuffer:
        return kCannotOpen;
    default:
        return {};
    }
}

void registerFinch()
{
    // The factory casts to QWidget * so that the lambda returns that type.
    ConfiguratorRegistry::add({Model::Finch, [] { return static_cast<QWidget *>(new FinchWindow); }, {}});
}

void registerFinchv2()
{
    ConfiguratorRegistry::add({Model::Finchv2, [] { return static_cast<QWidget *>(new Finchv2Window); }, {}});
}

} // namespace aviary
