// The Stork window's pages and the rows they are made of, built once by the
// constructor (the window, its rules and its report are in Heron3Window.cpp).
#include "Heron3Window.h"

#include "ConfigGrid.h"
#include "FixedTableModel.h"
#include "Heron3Layout.h"
#include "PageTree.h"
#include "PanelClock.h"
#include "TypingLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace aviary {

// ---- rows -------------------------------------------------------------------

QLineEdit *Heron3Window::addEditRow(QGridLayout *grid, int row, const QString &caption, int edit, const QString &unit,
                                   QWidget *parent)
{
    // The number matches the layout field's control name: Account Number is 2 here and Edit2 in
    // the layout.
    QLineEdit *box = FormControls::edit(edit, parent);
    // Passes the box with the caption; addAddressRow passes none and sets the title's buddy
    // itself.
    grid->addWidget(controls_.label(caption, box, parent), row, 0);
    // With a unit, the box and the unit label share one layout in column 1, so the unit sits right
    // of the box.
    if (unit.isEmpty())
        grid->addWidget(box, row, 1);
    else
        grid->addLayout(FormControls::withUnit(box, controls_.label(unit, nullptr, parent)), row, 1);
    return box;
}

// Three columns: caption, number box and enable box. The enable number is the layout's CheckBox
// number for that phone's bit in byte 9; for example, 15 with 3 is the first SMS CMS phone and bit
// 0.
void Heron3Window::addPhoneRow(QGridLayout *grid, int row, const QString &caption, int edit, int enable,
                              QWidget *parent)
{
    QLineEdit *tel = FormControls::edit(edit, parent);
    grid->addWidget(controls_.label(caption, tel, parent), row, 0);
    grid->addWidget(tel, row, 1);
    grid->addWidget(FormControls::checkBox(enable, QStringLiteral("enable"), parent), row, 2);
}

void Heron3Window::addAddressRow(QGridLayout *grid, int row, const QString &caption, int firstEdit, int enable,
                                QWidget *parent)
{
    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(2);
    QLabel *title = controls_.label(caption, nullptr, parent);
    // Four octet boxes numbered from firstEdit: 18 gives Edit18 to Edit21, the layout's Remote IP
    // 1 octets at 280..283.
    for (int i = 0; i < 4; ++i) {
        // A dot goes before every box but the first, three in all.
        if (i > 0)
            boxes->addWidget(new QLabel(QStringLiteral("."), parent)); // unnamed: nothing to translate
        QLineEdit *box = FormControls::edit(firstEdit + i, parent);
        box->setAlignment(Qt::AlignRight);
        // The title's buddy is the first octet, so the title's shortcut lands there.
        if (i == 0)
            title->setBuddy(box);
        boxes->addWidget(box);
    }
    boxes->addWidget(FormControls::checkBox(enable, QStringLiteral("enable"), parent));
    boxes->addStretch(1);
    grid->addWidget(title, row, 0);
    // The row layout spans columns 1 and 2, since the enable box sits inside it rather than in
    // column 2 as in a phone row.
    grid->addLayout(boxes, row, 1, 1, 2);
}

// ---- pages --------------------------------------------------------------------

void Heron3Window::buildMainPage()
{
    QGroupBox *page = addPage(kPageMain, QStringLiteral("GroupBox1"), QStringLiteral("Main window"));
    auto *column = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    column->addLayout(grid);
    int row = 0;
    // Edit numbers 2, 12, 30, 31 and 32 are the layout's account number, PIN, entry delay, exit
    // delay and bell cut-off.
    addEditRow(grid, row++, QStringLiteral("Account Number:"), 2, QStringLiteral("(hex)"), page);
    addEditRow(grid, row++, QStringLiteral("PIN CODE:"), 12, QString(), page);
    addEditRow(grid, row++, QStringLiteral("Entry Delay"), 30, QStringLiteral("s"), page);
    addEditRow(grid, row++, QStringLiteral("Exit Delay"), 31, QStringLiteral("s"), page);
    addEditRow(grid, row++, QStringLiteral("Bell Cut-off"), 32, QStringLiteral("s"), page);

    // Hours and minutes; an image may hold more digits than one types, and
    // those are shown whole.
    auto *testTime = new QLineEdit(page);
    // Named by hand to match the layout's MaskEdit1, since it is not made by FormControls::edit.
    testTime->setObjectName(QStringLiteral("MaskEdit1"));
    // Up to two digits on each side of a colon: "13:00", the default, has five characters, the
    // longest text that can match, hence the typing limit of 5.
    testTime->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}:\\d{0,2}")), testTime));
    // A typing limit rather than a bare maxLength, so a longer decoded text can still be shown
    // whole.
    setTypingLimit(testTime, 5);
    grid->addWidget(controls_.label(QStringLiteral("Test time"), testTime, page), row, 0);
    grid->addWidget(testTime, row++, 1);
    addEditRow(grid, row++, QStringLiteral("Test Period"), 35, QStringLiteral("Days"), page);
    // Column 3 takes the spare width, keeping the caption and box columns at their natural size.
    grid->setColumnStretch(3, 1);

    auto *groups = new QHBoxLayout;
    column->addLayout(groups);
    QGroupBox *arm = FormControls::groupBox(8, QStringLiteral("ARM/DISARM"), page);
    auto *armGrid = new QGridLayout(arm);
    // Items come from the layout's switchMode field, so the combo and the stored index share one
    // list.
    QComboBox *switchMode = FormControls::comboBox(8, itemsOf(QStringLiteral("switchMode")), arm);
    armGrid->addWidget(controls_.label(QStringLiteral("ON/OFF switch mode:"), switchMode, arm), 0, 0);
    armGrid->addWidget(switchMode, 0, 1);
    armGrid->addWidget(FormControls::checkBox(10, QStringLiteral("Auto ARM"), arm), 1, 0, 1, 2);
    groups->addWidget(arm);

    QGroupBox *pgm = FormControls::groupBox(10, QStringLiteral("Remote PGM Control"), page);
    auto *pgmGrid = new QGridLayout(pgm);
    pgmGrid->addWidget(FormControls::checkBox(14, QStringLiteral("Enable Remote Open/Close"), pgm), 0, 0, 1, 3);
    // Control 34 is the layout's pgmPulseTime, with a range of 0 to 99999.
    addEditRow(pgmGrid, 1, QStringLiteral("Pulse Time"), 34, QStringLiteral("s"), pgm);
    QComboBox *pgmMode = FormControls::comboBox(12, itemsOf(QStringLiteral("pgmControlMode")), pgm);
    pgmGrid->addWidget(controls_.label(QStringLiteral("PGM Control Mode"), pgmMode, pgm), 2, 0);
    pgmGrid->addWidget(pgmMode, 2, 1, 1, 2);
    groups->addWidget(pgm);
    groups->addStretch(1);

    // The panel clock builds its controls into this page; the label name is passed as it stands.
    column->addWidget(panelClock()->createControls(page, controls_, QStringLiteral("Label51")));
    column->addStretch(1);
}

void Heron3Window::buildCommunicationsPage()
{
    // No node of the tree shows this page: its values come from the
    // defaults, a file or the device.
    QGroupBox *page = addPage(kPageEthernet, QStringLiteral("GroupBox2"), QStringLiteral("Communications"));
    auto *column = new QVBoxLayout(page);
    QGroupBox *priorities = FormControls::groupBox(11, QStringLiteral("Priorities of Chanels"), page);
    auto *grid = new QGridLayout(priorities);
    // All three combos share the priority1Channel items, the one list the layout gives the three
    // priority fields.
    const QStringList channels = itemsOf(QStringLiteral("priority1Channel"));
    const struct {
        int combo;
        const char *caption;
    } rows[] = {{1, "Priority 1"}, {2, "Priority 2"}, {4, "Priority 3"}};
    int row = 0;
    // Combos 1, 2 and 4 match the layout's ComboBox1, ComboBox2 and ComboBox4; 3 is the CMS SMS
    // format on another page.
    for (const auto &r : rows) {
        QComboBox *combo = FormControls::comboBox(r.combo, channels, priorities);
        grid->addWidget(controls_.label(QString::fromLatin1(r.caption), combo, priorities), row, 0);
        grid->addWidget(combo, row++, 1);
    }
    // The fourth channel is always the dialled user; nothing is stored for it.
    QComboBox *fourth = FormControls::comboBox(5, {QStringLiteral("DIAL USER")}, priorities);
    // Item 0 is its only item.
    fourth->setCurrentIndex(0);
    grid->addWidget(controls_.label(QStringLiteral("Priority 4"), fourth, priorities), row, 0);
    grid->addWidget(fourth, row++, 1);
    column->addWidget(priorities);
    column->addStretch(1);
}

void Heron3Window::buildGprsPage()
{
    QGroupBox *page = addPage(kPageGprsToCms, QStringLiteral("GroupBox7"), QStringLiteral("GPRS to CMS"));
    auto *columns = new QHBoxLayout(page);
    auto *grid = new QGridLayout;
    columns->addLayout(grid);
    int row = 0;
    // Edit numbers 6, 7, 8, 1 and 26 are the layout's apn, gprsLogin, gprsPassword, gprsDialString
    // and gprsConnectionRequests.
    addEditRow(grid, row++, QStringLiteral("APN:"), 6, QString(), page);
    addEditRow(grid, row++, QStringLiteral("Login:"), 7, QString(), page);
    addEditRow(grid, row++, QStringLiteral("Password:"), 8, QString(), page);
    addEditRow(grid, row++, QStringLiteral("Dial Tel:"), 1, QString(), page);
    addEditRow(grid, row++, QStringLiteral("Number of GPRS connection requests:"), 26, QString(), page);
    // First octet box 18 with enable box 2, the remoteIp1Enable bit (bit 2 of byte 9).
    addAddressRow(grid, row++, QStringLiteral("Remote IP 1"), 18, 2, page);
    addEditRow(grid, row++, QStringLiteral("Remote port 1"), 13, QString(), page);
    // First octet box 22 with enable box 5, bit 3 of byte 9.
    addAddressRow(grid, row++, QStringLiteral("Remote IP 2"), 22, 5, page);
    addEditRow(grid, row++, QStringLiteral("Remote port 2"), 14, QString(), page);
    // CheckBox1 is the toNext flag at 19, which choosing a protocol may uncheck and disable.
    QCheckBox *toNext = FormControls::checkBox(1, QStringLiteral("GPRS IP to next"), page);
    toNext->setToolTip(QStringLiteral("Connect to next IP if communication is unseccseful"));
    grid->addWidget(toNext, row++, 0, 1, 3);
    // The row after the last takes the spare height, keeping the rows at the top.
    grid->setRowStretch(row, 1);
    columns->addSpacing(12);

    auto *link = new QGridLayout;
    columns->addLayout(link);
    row = 0;
    // ComboBox9's items are the protocols in kNrv01..kAkc order, so its current index is what
    // forItem gets.
    QComboBox *protocol = FormControls::comboBox(9, itemsOf(QStringLiteral("dataProtocol")), page);
    link->addWidget(controls_.label(QStringLiteral("Data Protocol"), protocol, page), row, 0);
    link->addWidget(protocol, row++, 1);
    QComboBox *transport = FormControls::comboBox(10, itemsOf(QStringLiteral("transportProtocol")), page);
    link->addWidget(controls_.label(QStringLiteral("Transport Protocol"), transport, page), row, 0);
    link->addWidget(transport, row++, 1);
    // CheckBox12 (onlineMode at 22), which the protocol rule may force and lock; CheckBox13 below
    // is the ping flag.
    link->addWidget(FormControls::checkBox(12, QStringLiteral("Online Mode"), page), row++, 0, 1, 2);
    link->addWidget(FormControls::checkBox(13, QStringLiteral("PING enable"), page), row++, 0, 1, 2);
    addEditRow(link, row++, QStringLiteral("Ping Interval"), 4, QStringLiteral("s"), page);
    // Built by hand rather than with addEditRow, so the caption gets a row of its own above the
    // box, both spanning three columns.
    QLineEdit *password = FormControls::edit(27, page);
    link->addWidget(controls_.label(QStringLiteral("Data crypting password (6 symbols):"), password, page), row++, 0,
                    1, 3);
    // Left-aligned, so the box keeps its own width instead of filling the three columns.
    link->addWidget(password, row++, 0, 1, 3, Qt::AlignLeft);
    link->setRowStretch(row, 1);
    columns->addStretch(1);

    // Chosen by the installer (click, keys): the rule runs. A value being
    // shown runs it from afterShowValue.
    connect(protocol, &QComboBox::activated, this, &Heron3Window::applyProtocolChoice);
}

void Heron3Window::buildSmsToCmsPage()
{
    QGroupBox *page = addPage(kPageSmsToCms, QStringLiteral("GroupBox4"), QStringLiteral("SMS to CMS options"));
    auto *grid = new QGridLayout(page);
    // Edits 15 and 16 with enables 3 and 4: the SMS CMS phones in slots 4 and 5, bits 0 and 1 of
    // byte 9.
    addPhoneRow(grid, 0, QStringLiteral("Tel.1  +"), 15, 3, page);
    addPhoneRow(grid, 1, QStringLiteral("Tel.2  +"), 16, 4, page);
    addEditRow(grid, 2, QStringLiteral("SMS Password (6 symbols):"), 17, QString(), page);
    // ComboBox3 holds the cmsSmsFormat items stored at 329.
    QComboBox *format = FormControls::comboBox(3, itemsOf(QStringLiteral("cmsSmsFormat")), page);
    grid->addWidget(controls_.label(QStringLiteral("CMS SMS Data format:"), format, page), 3, 0);
    grid->addWidget(format, 3, 1);
    grid->setColumnStretch(3, 1);
    // Row 4, below the last, takes the spare height.
    grid->setRowStretch(4, 1);
}

void Heron3Window::buildSmsToUserPage()
{
    QGroupBox *page = addPage(kPageSmsToUser, QStringLiteral("GroupBox6"), QStringLiteral("SMS to USER options"));
    auto *grid = new QGridLayout(page);
    // Edits 5 and 9 with enables 6 and 7: the SMS user phones in slots 0 and 1, bits 4 and 5.
    addPhoneRow(grid, 0, QStringLiteral("Tel.1  +"), 5, 6, page);
    addPhoneRow(grid, 1, QStringLiteral("Tel.2  +"), 9, 7, page);
    // Edit10, the six-byte password at 10.
    addEditRow(grid, 2, QStringLiteral("SMS Remote Control Password (6 symbols):"), 10, QString(), page);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(3, 1);
}

void Heron3Window::buildDialToUserPage()
{
    QGroupBox *page = addPage(kPageDialToUser, QStringLiteral("GroupBox9"), QStringLiteral("DIAL to USER options"));
    auto *grid = new QGridLayout(page);
    // Edits 11 and 28 with enables 8 and 9: the dialled user phones in slots 2 and 3, bits 6 and
    // 7.
    addPhoneRow(grid, 0, QStringLiteral("Tel.1  +"), 11, 8, page);
    addPhoneRow(grid, 1, QStringLiteral("Tel.2  +"), 28, 9, page);
    // Edit29 is the one-byte maxDialAttempts at 330.
    addEditRow(grid, 2, QStringLiteral("Max number of dialing:"), 29, QString(), page);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(3, 1);
}

void Heron3Window::buildSystemOptionsPage()
{
    QGroupBox *page = addPage(kPageSystemOptions, QStringLiteral("GroupBox15"), QStringLiteral("System Options"));
    auto *column = new QVBoxLayout(page);
    QGroupBox *sounds = FormControls::groupBox(14, QStringLiteral("Silent or Audible"), page);
    auto *grid = new QGridLayout(sounds);
    const struct {
        int combo;
        const char *key;
        const char *caption;
    } rows[] = {{6, "panicSignal", "Panic [1]+[3]"}, {7, "medicalSignal", "Medical [4]+[6]"},
                {11, "fireSignal", "Fire [7]+[9]"}};
    int row = 0;
    // Combos 6, 7 and 11 are panic, medical and fire, bits 2, 0 and 1 of byte 36; the rows follow
    // the page's order, not the bits'.
    for (const auto &r : rows) {
        QComboBox *combo = FormControls::comboBox(r.combo, itemsOf(QString::fromLatin1(r.key)), sounds);
        grid->addWidget(controls_.label(QString::fromLatin1(r.caption), combo, sounds), row, 0);
        grid->addWidget(combo, row++, 1);
    }
    auto *top = new QHBoxLayout;
    top->addWidget(sounds);
    top->addStretch(1);
    column->addLayout(top);
    // CheckBox11 is the bellSquawk flag at 21.
    column->addWidget(FormControls::checkBox(11, QStringLiteral("Bell Squawk"), page));
    column->addStretch(1);
}

void Heron3Window::buildInputsPage()
{
    QGroupBox *page = addPage(kPageInputs, QStringLiteral("GroupBox5"), QStringLiteral("Inputs"));
    auto *box = new QVBoxLayout(page);
    using Kind = TableColumn::Kind;
    // The pick list must be the layout's zoneDefinitions, so a picked string is one the table
    // column can store.
    TableColumn definition{QStringLiteral("Zn_Def"), QStringLiteral("Definition"), Kind::PickList, 20};
    definition.items = heron3::zoneDefinitions();
    TableColumn type{QStringLiteral("Zone_Type"), QStringLiteral("Type"), Kind::PickList, 10};
    type.items = heron3::zoneTypes();
    TableColumn speed{QStringLiteral("Zn_Speed"), QStringLiteral("Speed"), Kind::Integer};
    // Speed and repeat are stored in 2 bytes each, so 65535 is the largest value either takes; the
    // suffixes show milliseconds and seconds.
    speed.maximum = 65535;
    speed.suffix = QStringLiteral("ms");
    TableColumn repeat{QStringLiteral("Zn_Repeat"), QStringLiteral("Repeat"), Kind::Integer};
    repeat.maximum = 65535;
    repeat.suffix = QStringLiteral("s");
    // Three characters, the layout's code length inside its 4-byte code slots.
    TableColumn code{QStringLiteral("Code"), QStringLiteral("Code"), Kind::Code, heron3::kCodeLength};
    code.backspace = true; // the event grid's code column discards it
    // Column names must be the layout's column names (Zone_ID, Zn_Name, Alarm and so on) for the
    // grid to show the table's values; the alarm and restore texts take 20 characters of their
    // 21-byte slots.
    ConfigGrid *zones = addTable(QStringLiteral("ClientDataSet1"), QStringLiteral("DBGrid1"),
                                 {
                                     {QStringLiteral("Zone_ID"), QStringLiteral("Zn"), Kind::Integer, 0, true},
                                     {QStringLiteral("Zn_Name"), QStringLiteral("Zn Name"), Kind::Text, 20, true},
                                     {QStringLiteral("Alarm"), QStringLiteral("A"), Kind::Boolean},
                                     {QStringLiteral("Restore"), QStringLiteral("R"), Kind::Boolean},
                                     {QStringLiteral("BYP"), QStringLiteral("BYP"), Kind::Boolean},
                                     definition,
                                     type,
                                     code,
                                     {QStringLiteral("Alarm_Text"), QStringLiteral("Alarm text"), Kind::Text, 20},
                                     {QStringLiteral("Restore_Text"), QStringLiteral("Restore Text"), Kind::Text, 20},
                                     speed,
                                     repeat,
                                 },
                                 page);
    box->addWidget(zones);
}

void Heron3Window::buildOutputsPage()
{
    QGroupBox *page = addPage(kPageOutputs, QStringLiteral("GroupBox3"), QStringLiteral("Outputs"));
    auto *box = new QVBoxLayout(page);
    using Kind = TableColumn::Kind;
    TableColumn definition{QStringLiteral("Out_Def"), QStringLiteral("Out definition"), Kind::PickList, 20};
    // The layout's pick list; a row holding "PGM" is the case outputsTable describes.
    definition.items = heron3::outputDefinitions();
    ConfigGrid *outputs = addTable(QStringLiteral("ClientDataSet3"), QStringLiteral("DBGrid3"),
                                   {
                                       {QStringLiteral("Out_ID"), QStringLiteral("ID"), Kind::Integer, 0, true},
                                       {QStringLiteral("Out_Name"), QStringLiteral("Name"), Kind::Text, 20, true},
                                       definition,
                                   },
                                   page);
    box->addWidget(outputs);
}

void Heron3Window::buildUsersPage()
{
    QGroupBox *page = addPage(kPageUsers, QStringLiteral("GroupBox13"), QStringLiteral("Users"));
    auto *box = new QVBoxLayout(page);
    using Kind = TableColumn::Kind;
    // Digits and Backspace pass in both.
    TableColumn tel{QStringLiteral("User_Tel"), QStringLiteral("User Tel."), Kind::Digits, heron3::kUserTelLength};
    // Seventeen digits, a full record number with no terminator.
    tel.backspace = true;
    // Four digits typed into a code slot of five bytes.
    TableColumn code{QStringLiteral("User_Code"), QStringLiteral("User Code"), Kind::Digits, 4};
    code.masked = true;
    code.backspace = true;
    ConfigGrid *users = addTable(QStringLiteral("ClientDataSet4"), QStringLiteral("DBGrid4"),
                                 {
                                     {QStringLiteral("User_ID"), QStringLiteral("ID"), Kind::Integer, 0, true},
                                     {QStringLiteral("User_Type"), QStringLiteral("Type"), Kind::Text, 20, true},
                                     tel,
                                     code,
                                     {QStringLiteral("User_Active"), QStringLiteral("User Active"), Kind::Boolean},
                                 },
                                 page);
    // The identifier and the active flag are carried between the image and the table, not shown.
    users->setColumnHidden(users->tableModel()->columnOf(QStringLiteral("User_ID")), true);
    // Both columns stay in the model, so their values still go back into the image.
    users->setColumnHidden(users->tableModel()->columnOf(QStringLiteral("User_Active")), true);
    box->addWidget(users);
}

void Heron3Window::buildEventsPage()
{
    QGroupBox *page = addPage(kPageEvents, QStringLiteral("GroupBox12"), QStringLiteral("Status Events"));
    auto *box = new QVBoxLayout(page);
    using Kind = TableColumn::Kind;
    // Event codes, unlike zone codes, have no backspace flag, and the text column takes 16
    // characters of the 21-byte slot.
    ConfigGrid *events = addTable(QStringLiteral("ClientDataSet2"), QStringLiteral("DBGrid2"),
                                  {
                                      {QStringLiteral("Event_ID"), QStringLiteral("ID"), Kind::Integer, 0, true},
                                      {QStringLiteral("Event_Name"), QStringLiteral("Name of Status Event"), Kind::Text,
                                       50, true},
                                      {QStringLiteral("Enable"), QStringLiteral("E"), Kind::Boolean},
                                      {QStringLiteral("Event_Code"), QStringLiteral("Code"), Kind::Code,
                                       heron3::kCodeLength},
                                      {QStringLiteral("Status_Text"), QStringLiteral("Text"), Kind::Text, 16},
                                  },
                                  page);
    box->addWidget(events);
}

void Heron3Window::addFirmwareNotice()
{
    auto *notice = controls_.label(QStringLiteral("Press Reset Button before and after Firmware Update"), nullptr,
                                   firmwareTab());
    // Red through the palette's WindowText role, the role a label's text is drawn with.
    QPalette palette = notice->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    notice->setPalette(palette);
    // The notice goes to the top only when the firmware tab's layout is a vertical box; with any
    // other layout it keeps the tab as parent but is not put in a layout.
    if (auto *column = qobject_cast<QVBoxLayout *>(firmwareTab()->layout()))
        column->insertWidget(0, notice);
}

} // namespace aviary
