// The Osprey window's pages: their controls, grids and captions, built once
// by the constructor (the window, its rules and its zone dialog are in
// OspreyWindow.cpp).
#include "OspreyWindow.h"

#include "ConfigGrid.h"
#include "FixedTableModel.h"
#include "OspreyLayout.h"
#include "OspreyModules.h"
#include "PageTree.h"
#include "PanelClock.h"
#include "TypingLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

namespace aviary {

namespace {

using Kind = TableColumn::Kind;

// Builds a column from Latin-1 literals; a size of 0 and readOnly false are the defaults most
// numeric and boolean columns use.
TableColumn column(const char *field, const char *title, Kind kind, int size = 0, bool readOnly = false)
{
    return {QString::fromLatin1(field), QString::fromLatin1(title), kind, size, readOnly};
}

// A pick-list column: the cell offers the given items, and dropDownRows (0 by default) is passed
// on for the height of the open list.
TableColumn pick(const char *field, const char *title, const QStringList &items, int size, int dropDownRows = 0)
{
    TableColumn c = column(field, title, Kind::PickList, size);
    c.items = items;
    c.dropDownRows = dropDownRows;
    return c;
}

// An integer column bounded by maximum, with an optional suffix; it takes no size, so the width
// comes from the column kind.
TableColumn integer(const char *field, const char *title, int maximum, const QString &suffix = QString())
{
    TableColumn c = column(field, title, Kind::Integer);
    c.maximum = maximum;
    c.suffix = suffix;
    return c;
}

// Finds the column by its field name, so the field must be among those given to addTable for that
// grid.
void hideColumn(ConfigGrid *grid, const char *field)
{
    grid->setColumnHidden(grid->tableModel()->columnOf(QString::fromLatin1(field)), true);
}

// A caption, the control and, right after it, its unit.
void addRow(QGridLayout *grid, int row, QLabel *caption, QWidget *control, QLabel *unit = nullptr)
{
    // The caption always sits in column 0 and the control in column 1; with a unit, both go into
    // one layout from withUnit so the unit stays next to the control instead of taking a grid
    // column.
    grid->addWidget(caption, row, 0);
    if (unit)
        grid->addLayout(FormControls::withUnit(control, unit), row, 1);
    else
        grid->addWidget(control, row, 1, Qt::AlignLeft);
}

} // namespace

void OspreyWindow::buildMainPage()
{
    // The page number ties the page to its tree node; the object name is what the rest of the
    // window looks it up by.
    QGroupBox *page = addPage(kPageMain, QStringLiteral("GroupBox1"), QStringLiteral("Main window"));
    auto *pageLayout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    pageLayout->addLayout(top);

    auto *grid = new QGridLayout;
    // The number given to FormControls::edit becomes the box's object name, as the lookups of
    // Edit%1, ComboBox9 and CheckBox1 in OspreyWindow.cpp expect, and kBoxRules there gives it its
    // checks and length.
    QLineEdit *account = FormControls::edit(2, page);
    {
        QLabel *caption = controls_.label(QStringLiteral("Account Number:"), account, page);
        addRow(grid, 0, caption, account, controls_.label(QStringLiteral("hex"), nullptr, page));
    }
    QLineEdit *pin = FormControls::edit(12, page);
    addRow(grid, 1, controls_.label(QStringLiteral("SIM Card PIN CODE:"), pin, page), pin);
    auto *testTime = new QLineEdit(page);
    testTime->setObjectName(QStringLiteral("MaskEdit1"));
    // Two digits, a colon, two digits; a longer value from an image is shown whole.
    testTime->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}:[0-9]{0,2}")), testTime));
    // Five characters is exactly "HH:MM", for example "12:34"; the validator alone would allow
    // shorter pieces such as "1:" while typing.
    setTypingLimit(testTime, 5);
    addRow(grid, 2, controls_.label(QStringLiteral("Test Time:"), testTime, page), testTime);
    QLineEdit *period = FormControls::edit(35, page);
    // Digits only while typing; an image's -1 (0xFF) is still shown and kept whole.
    period->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), period));
    {
        QLabel *caption = controls_.label(QStringLiteral("Test Period:"), period, page);
        addRow(grid, 3, caption, period, controls_.label(QStringLiteral("Days"), nullptr, page));
    }
    // An empty stretching row below the four fields keeps them at the top when the PGM box beside
    // them is taller.
    grid->setRowStretch(4, 1);
    top->addLayout(grid);

    QGroupBox *pgm = FormControls::groupBox(10, QStringLiteral("Remote PGM Control"), page);
    auto *pgmGrid = new QGridLayout(pgm);
    QLineEdit *pulse = FormControls::edit(34, pgm);
    {
        QLabel *caption = controls_.label(QStringLiteral("Pulse Time"), pulse, pgm);
        addRow(pgmGrid, 0, caption, pulse, controls_.label(QStringLiteral("s"), nullptr, pgm));
    }
    QComboBox *mode = FormControls::comboBox(12, itemsOf(QStringLiteral("pgmControlMode")), pgm);
    addRow(pgmGrid, 1, controls_.label(QStringLiteral("PGM Control Mode"), mode, pgm), mode);
    top->addWidget(pgm, 0, Qt::AlignTop);
    // The stretch keeps the fields and the PGM box at their natural widths on the left.
    top->addStretch(1);

    // The panel clock: its caption is Label39 and its value Label34 on this form.
    FormControls clockLabels{39};
    // addPanelClock must have run before this page is built, which the constructor makes sure of.
    pageLayout->addWidget(panelClock()->createControls(page, clockLabels, QStringLiteral("Label34")));

    // The partitions, with two boxes over the grid as titles of column groups.
    partitionHeaders_ = new QWidget(page);
    // Both title boxes are children of one strip rather than of the layout, so
    // placePartitionHeaders can put them at any x over the grid's columns.
    timersHeader_ = FormControls::edit(31, partitionHeaders_);
    timersHeader_->setText(QStringLiteral("       PartitionTimers"));
    armingHeader_ = FormControls::edit(30, partitionHeaders_);
    armingHeader_->setText(QStringLiteral("ARM/DISARM With Partition"));
    for (QLineEdit *box : {armingHeader_, timersHeader_}) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
    }
    // The strip has no layout of its own, so its height is fixed from a title box's preferred
    // height.
    partitionHeaders_->setFixedHeight(armingHeader_->sizeHint().height());
    pageLayout->addWidget(partitionHeaders_);

    QList<TableColumn> columns = {
        column("P_ID", "ID", Kind::Integer, 0, true),
        column("P_Name", "Name", Kind::Text, 16),
        column("P_Enable", "En", Kind::Boolean),
        column("P_Account", "Account", Kind::Text, 4),
        integer("P_tEntry", "Entry", 255),
        integer("P_tExit", "Exit", 255),
        integer("P_tBell", "Bell", 65535),
        column("P_BellSqawk", "Squawk", Kind::Boolean),
        column("P_AutoARM", "Auto Arm", Kind::Boolean),
        pick("P_ONmode", "O/C Mode", {QStringLiteral("Pulse"), QStringLiteral("Level")}, 5),
        column("P_RemOC", "RemARM", Kind::Boolean),
    };
    // The eight partition columns P1..P8 get no titles: the arming title box above them names them
    // as a group.
    for (int j = 1; j <= 8; ++j)
        columns << TableColumn{QStringLiteral("P%1").arg(j), QString(), Kind::Boolean};
    ConfigGrid *partitions = addTable(QStringLiteral("ClientDataSet6"), QStringLiteral("DBGrid6"), columns, page);
    // The account stays in the table and is stored, but is not shown; it sits before the timer
    // columns, so the timers title box is still placed by the visible columns.
    hideColumn(partitions, "P_Account");
    pageLayout->addWidget(partitions, 1);

    // The title boxes must move whenever a column is resized, the header's geometry changes, or
    // the grid scrolls sideways; each of the three signals triggers the same re-placement.
    connect(partitions->horizontalHeader(), &QHeaderView::sectionResized, this, &OspreyWindow::placePartitionHeaders);
    connect(partitions->horizontalHeader(), &QHeaderView::geometriesChanged, this, &OspreyWindow::placePartitionHeaders);
    connect(partitions->horizontalScrollBar(), &QScrollBar::valueChanged, this, &OspreyWindow::placePartitionHeaders);
}

// Places the two title boxes over their column groups in the strip's coordinates; it does nothing
// until both the grid and the strip exist.
void OspreyWindow::placePartitionHeaders()
{
    auto *grid = findChild<ConfigGrid *>(QStringLiteral("DBGrid6"));
    if (!grid || !partitionHeaders_)
        return;
    const FixedTableModel *model = grid->tableModel();
    // Grid and strip share the page as parent, so the difference of their x plus the grid's frame
    // gives where the grid's viewport starts inside the strip.
    const int left = grid->x() - partitionHeaders_->x() + grid->frameWidth();
    const auto x = [&](const char *field) {
        // columnViewportPosition already includes horizontal scrolling, so a scrolled grid moves
        // the titles with it, possibly partly off the strip.
        return left + grid->columnViewportPosition(model->columnOf(QString::fromLatin1(field)));
    };
    const auto width = [&](const char *field) { return grid->columnWidth(model->columnOf(QString::fromLatin1(field))); };
    const int h = partitionHeaders_->height();
    // The timers title covers Entry, Exit and Bell, which relies on those three columns being
    // adjacent and in that order in the column list.
    timersHeader_->setGeometry(x("P_tEntry"), 0, width("P_tEntry") + width("P_tExit") + width("P_tBell") + 6, h);
    // Spans from P1's left edge to P8's right edge; for example, with P1 at 401, P8 at 541 and 20
    // wide, the width is 541 + 20 + 3 - 401 = 163.
    armingHeader_->setGeometry(x("P1"), 0, x("P8") + width("P8") + 3 - x("P1"), h);
}

void OspreyWindow::buildCommunicationsPage()
{
    // Stored and read like every control, but no node of the tree shows it.
    QGroupBox *page = addPage(0, QStringLiteral("GroupBox2"), QStringLiteral("Communications"));
    // Only a group of priority boxes with a stretch beneath it.
    auto *box = new QVBoxLayout(page);
    QGroupBox *priorities = FormControls::groupBox(8, QStringLiteral("Priorities of Chanels"), page);
    auto *grid = new QGridLayout(priorities);
    // The first three priorities share one item list; the combo box numbers 1, 2 and 4 are their
    // object name numbers, not their order.
    const QStringList channels = itemsOf(QStringLiteral("priority1"));
    const int boxes[] = {1, 2, 4};
    for (int p = 0; p < 3; ++p) {
        QComboBox *combo = FormControls::comboBox(boxes[p], channels, priorities);
        addRow(grid, p, controls_.label(QStringLiteral("Priority %1").arg(p + 1), combo, priorities), combo);
    }
    // The fourth priority has a single fixed item rather than a list from the layout.
    QComboBox *fourth = FormControls::comboBox(5, {QStringLiteral("DIAL USER")}, priorities);
    addRow(grid, 3, controls_.label(QStringLiteral("Priority 4"), fourth, priorities), fourth);
    box->addWidget(priorities);
    box->addStretch(1);
}

void OspreyWindow::buildSystemOptionsPage()
{
    QGroupBox *page = addPage(kPageSystemOptions, QStringLiteral("GroupBox15"), QStringLiteral("System Options"));
    auto *box = new QVBoxLayout(page);
    QGroupBox *alarms = FormControls::groupBox(14, QStringLiteral("Silent or Audible"), page);
    auto *grid = new QGridLayout(alarms);
    // Each row pairs a combo box number with the key its items come from and its caption, so the
    // three rows are built by one loop.
    const struct {
        int combo;
        const char *key;
        const char *caption;
    } rows[] = {{6, "panicAlarm", "Panic [1]+[3]"}, {7, "medicalAlarm", "Medical [4]+[6]"}, {11, "fireAlarm", "Fire [7]+[9]"}};
    for (int r = 0; r < 3; ++r) {
        QComboBox *combo = FormControls::comboBox(rows[r].combo, itemsOf(QString::fromLatin1(rows[r].key)), alarms);
        addRow(grid, r, controls_.label(QString::fromLatin1(rows[r].caption), combo, alarms), combo);
    }
    // Left-aligned so the group keeps its natural width instead of filling the page.
    box->addWidget(alarms, 0, Qt::AlignLeft);
    box->addStretch(1);
}

void OspreyWindow::buildGprsPage()
{
    // The GPRS account above, the receivers below: side by side they are
    // wider than the page of a small screen.
    QGroupBox *page = addPage(kPageGprsToCms, QStringLiteral("GroupBox7"), QStringLiteral("GPRS to CMS"));
    auto *column = new QVBoxLayout(page);

    auto *gprs = new QGridLayout;
    // One counter gives each field the next grid row in the order of the table below.
    int row = 0;
    const struct {
        int edit;
        const char *caption;
    } boxes[] = {{6, "APN:"}, {7, "Login:"}, {8, "Password:"}, {1, "Dial Tel:"}, {26, "Number of GPRS connection requests:"}};
    for (const auto &b : boxes) {
        QLineEdit *edit = FormControls::edit(b.edit, page);
        addRow(gprs, row++, controls_.label(QString::fromLatin1(b.caption), edit, page), edit);
    }
    // A stretching third column keeps the captions and boxes at their natural widths.
    gprs->setColumnStretch(2, 1);
    column->addLayout(gprs);

    // The receivers' addresses on the left, how the data goes on the right.
    QGroupBox *ip = FormControls::groupBox(16, QStringLiteral("TCP/UDP/IP options"), page);
    auto *ipColumns = new QHBoxLayout(ip);
    auto *grid = new QGridLayout;
    row = 0;
    // Per receiver: the port box, the first of four consecutive octet boxes and the enable check
    // box, so the first receiver uses octets 18 to 21 and the second 22 to 25.
    const struct {
        int port;
        int firstOctet;
        int enable;
        const char *portCaption;
        const char *ipCaption;
    } remotes[] = {{13, 18, 2, "Remote port 1", "Remote IP 1"}, {14, 22, 5, "Remote port 2", "Remote IP 2"}};
    for (const auto &r : remotes) {
        QLineEdit *port = FormControls::edit(r.port, ip);
        addRow(grid, row++, controls_.label(QString::fromLatin1(r.portCaption), port, ip), port);
        auto *octets = new QHBoxLayout;
        octets->setSpacing(2);
        for (int i = 0; i < 4; ++i) {
            if (i > 0)
                octets->addWidget(new QLabel(QStringLiteral("."), ip)); // unnamed: nothing to translate
            QLineEdit *octet = FormControls::edit(r.firstOctet + i, ip);
            octet->setAlignment(Qt::AlignRight);
            octets->addWidget(octet);
        }
        octets->addWidget(FormControls::checkBox(r.enable, QStringLiteral("enable"), ip));
        octets->addStretch(1);
        // The IP caption's buddy is the first octet box, found by its object name; it already
        // exists because the loop above just created it.
        grid->addWidget(controls_.label(QString::fromLatin1(r.ipCaption), findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(r.firstOctet)), ip), row, 0);
        grid->addLayout(octets, row++, 1);
    }
    QCheckBox *toNext = FormControls::checkBox(1, QStringLiteral("GPRS IP to next"), ip);
    toNext->setToolTip(QStringLiteral("Connect to next IP if communication is unseccseful"));
    // Spans both columns since it has no separate caption.
    grid->addWidget(toNext, row++, 0, 1, 2);
    grid->setRowStretch(row, 1);
    ipColumns->addLayout(grid);
    // A fixed gap separates the addresses column from the link options column.
    ipColumns->addSpacing(24);

    auto *link = new QGridLayout;
    row = 0;
    QComboBox *transport = FormControls::comboBox(10, itemsOf(QStringLiteral("transportProtocol")), ip);
    addRow(link, row++, controls_.label(QStringLiteral("Transport Protocol"), transport, ip), transport);
    link->addWidget(FormControls::checkBox(12, QStringLiteral("Online Mode"), ip), row++, 0, 1, 2);
    QLineEdit *ping = FormControls::edit(4, ip);
    {
        QLabel *caption = controls_.label(QStringLiteral("Ping Interval"), ping, ip);
        addRow(link, row++, caption, ping, controls_.label(QStringLiteral("s"), nullptr, ip));
    }
    link->addWidget(FormControls::checkBox(13, QStringLiteral("PING enable"), ip), row++, 0, 1, 2);
    QComboBox *protocol = FormControls::comboBox(9, itemsOf(QStringLiteral("dataProtocol")), ip);
    addRow(link, row++, controls_.label(QStringLiteral("Data Protocol"), protocol, ip), protocol);
    QLineEdit *password = FormControls::edit(27, ip);
    // Caption and box each take a full row across both columns, since the caption is too long for
    // the caption column.
    link->addWidget(controls_.label(QStringLiteral("Data crypting password (6 symbols):"), password, ip), row++, 0, 1, 2);
    link->addWidget(password, row++, 0, 1, 2, Qt::AlignLeft);
    link->setRowStretch(row, 1);
    ipColumns->addLayout(link);
    ipColumns->addStretch(1);
    column->addWidget(ip);
    column->addStretch(1);

    // Click, enter, exit and select of the protocol box all apply its rule.
    connect(protocol, &QComboBox::currentIndexChanged, this, &OspreyWindow::applyProtocolChoice);
    // currentIndexChanged fires also when the index is set from code, such as when a value is
    // shown; activated fires on every user choice, even of the item already chosen, so the rule is
    // reapplied in both cases.
    connect(protocol, &QComboBox::activated, this, &OspreyWindow::applyProtocolChoice);
}

void OspreyWindow::buildSmsToCmsPage()
{
    QGroupBox *page = addPage(kPageSmsToCms, QStringLiteral("GroupBox4"), QStringLiteral("SMS to CMS options"));
    auto *grid = new QGridLayout(page);
    const struct {
        int edit;
        int enable;
        const char *caption;
    } numbers[] = {{15, 3, "Tel.1  +"}, {16, 4, "Tel.2  +"}};
    // Each number takes one row: caption, box, and its enable check box in column 2.
    int row = 0;
    for (const auto &n : numbers) {
        QLineEdit *tel = FormControls::edit(n.edit, page);
        addRow(grid, row, controls_.label(QString::fromLatin1(n.caption), tel, page), tel);
        grid->addWidget(FormControls::checkBox(n.enable, QStringLiteral("enable"), page), row++, 2);
    }
    QLineEdit *password = FormControls::edit(17, page);
    addRow(grid, row++, controls_.label(QStringLiteral("SMS Password (6 symbols):"), password, page), password);
    QComboBox *format = FormControls::comboBox(3, itemsOf(QStringLiteral("cmsSmsDataFormat")), page);
    // Without a chosen item the box shows this text instead of being blank.
    format->setPlaceholderText(QStringLiteral("NRV 01 SMS")); // shown while no item is chosen
    addRow(grid, row++, controls_.label(QStringLiteral("CMS SMS Data format:"), format, page), format);
    // The fourth column stretches so the used columns stay at their natural widths; the last row
    // stretches to push the rows to the top.
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row, 1);
}

void OspreyWindow::buildCsdPage()
{
    QGroupBox *page = addPage(kPageCsdToCms, QStringLiteral("GroupBox11"), QStringLiteral("CSD to CMS options"));
    auto *grid = new QGridLayout(page);
    QLineEdit *tel = FormControls::edit(33, page);
    addRow(grid, 0, controls_.label(QStringLiteral("Tel. CSD  +"), tel, page), tel);
    // The enable check box takes column 2 of the number's row, as on the other pages with phone
    // numbers.
    grid->addWidget(FormControls::checkBox(10, QStringLiteral("enable"), page), 0, 2);
    QLineEdit *password = FormControls::edit(36, page);
    addRow(grid, 1, controls_.label(QStringLiteral("CSD Password (6 symbols):"), password, page), password);
    // Present in the form, not stored and never shown.
    QComboBox *format = FormControls::comboBox(8, {QStringLiteral("NRV 03 CSD")}, page);
    QLabel *formatCaption = controls_.label(QStringLiteral("CMS CSD Data format:"), format, page);
    addRow(grid, 2, formatCaption, format);
    // Hiding both keeps the box and caption in the form while leaving their grid row empty.
    format->hide();
    formatCaption->hide();
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(3, 1);
}

void OspreyWindow::buildSmsToUserPage()
{
    QGroupBox *page = addPage(kPageSmsToUser, QStringLiteral("GroupBox6"), QStringLiteral("SMS to USER options"));
    auto *grid = new QGridLayout(page);
    // The two arrays are read by the same index: Tel.1 is box 5 with check box 6, Tel.2 box 9 with
    // check box 7, and so on to Tel.5, box 38 with check box 15.
    const int edits[] = {5, 9, 3, 37, 38};
    const int enables[] = {6, 7, 11, 14, 15};
    int row = 0;
    for (int i = 0; i < 5; ++i) {
        QLineEdit *tel = FormControls::edit(edits[i], page);
        addRow(grid, row, controls_.label(QStringLiteral("Tel.%1  +").arg(i + 1), tel, page), tel);
        grid->addWidget(FormControls::checkBox(enables[i], QStringLiteral("enable"), page), row++, 2);
    }
    QComboBox *charset = FormControls::comboBox(13, itemsOf(QStringLiteral("smsCharacterSet")), page);
    charset->setPlaceholderText(QStringLiteral("LATIN"));
    addRow(grid, row++, controls_.label(QStringLiteral("SMS Character Set:"), charset, page), charset);
    QLineEdit *password = FormControls::edit(10, page);
    // The long caption and its box each span the three used columns on rows of their own.
    grid->addWidget(controls_.label(QStringLiteral("SMS Remote Control Password (6 symbols):"), password, page), row++, 0, 1, 3);
    grid->addWidget(password, row++, 0, 1, 3, Qt::AlignLeft);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row, 1);
}

void OspreyWindow::buildDialPage()
{
    QGroupBox *page = addPage(kPageDialToUser, QStringLiteral("GroupBox9"), QStringLiteral("DIAL to USER options"));
    auto *box = new QVBoxLayout(page);
    auto *groups = new QHBoxLayout;
    // Per dialed number: its group box, number box, enable check box and the first of four
    // consecutive event class check boxes, so Tel 1 uses 16 to 19 and Tel 2 uses 20 to 23.
    const struct {
        int group;
        int edit;
        int enable;
        int firstClass;
        const char *title;
        const char *caption;
    } tels[] = {{17, 11, 8, 16, "Tel 1 Dialing", "Tel.1  +"}, {19, 28, 9, 20, "Tel 2 Dialing", "Tel.2  +"}};
    // The four class captions are used in this order for both numbers.
    const char *classes[] = {"Alarms/Restores (100)", "Troubles (300)", "Oupen/Close (400)", "Tests/MISC (600)"};
    for (const auto &t : tels) {
        QGroupBox *group = FormControls::groupBox(t.group, QString::fromLatin1(t.title), page);
        auto *grid = new QGridLayout(group);
        QLineEdit *tel = FormControls::edit(t.edit, group);
        addRow(grid, 0, controls_.label(QString::fromLatin1(t.caption), tel, group), tel);
        grid->addWidget(FormControls::checkBox(t.enable, QStringLiteral("enable"), group), 0, 2);
        for (int c = 0; c < 4; ++c)
            grid->addWidget(FormControls::checkBox(t.firstClass + c, QString::fromLatin1(classes[c]), group), 1 + c, 0, 1, 3);
        groups->addWidget(group);
    }
    // The stretch keeps both groups at their natural widths on the left.
    groups->addStretch(1);
    box->addLayout(groups);
    auto *grid = new QGridLayout;
    QLineEdit *max = FormControls::edit(29, page);
    addRow(grid, 0, controls_.label(QStringLiteral("Max number of dialing:"), max, page), max);
    grid->setColumnStretch(2, 1);
    box->addLayout(grid);
    box->addStretch(1);
}

void OspreyWindow::buildInputsPage()
{
    QGroupBox *page = addPage(kPageInputs, QStringLiteral("GroupBox5"), QStringLiteral("Inputs"));
    auto *box = new QVBoxLayout(page);
    TableColumn code = column("Code", "CID", Kind::Code, 3);
    // Set on both the code and, on the users page, the digit columns; passed to the column without
    // further use here.
    code.backspace = true;
    // The list starts with only the no-module entry; refreshModuleList in OspreyWindow.cpp
    // replaces it with the inputs of the modules in the modules table.
    TableColumn module = pick("Zn_Module", "Module", {osprey::kNoModule}, 0, 20);
    module.itemsAreValues = true; // the inputs of the modules found: serial numbers and hardware names
    // Gives the column a width for the longest entry it may later hold, since the list shown now
    // is much shorter.
    module.widest = osprey::widestModuleInput();
    ConfigGrid *grid = addTable(QStringLiteral("ClientDataSet1"), QStringLiteral("DBGrid1"),
                                {
                                    column("Zone_ID", "Zn", Kind::Integer, 0, true),
                                    column("Zn_Name", "Zn Name", Kind::Text, 20),
                                    module,
                                    column("Zn_ModZn", "M_Zn", Kind::Integer),
                                    pick("Partition", "Part", osprey::partitionNumbers(), 2),
                                    column("Alarm", "A", Kind::Boolean),
                                    column("Restore", "R", Kind::Boolean),
                                    column("BYP", "BYP", Kind::Boolean),
                                    pick("Zn_Def", "Definition", osprey::zoneDefinitions(), 13, 9),
                                    pick("Zone_Type", "Type", osprey::zoneTypes(), 3),
                                    code,
                                    column("Alarm_Text", "Alarm text", Kind::Text, 20),
                                    column("Restore_Text", "Restore Text", Kind::Text, 20),
                                    integer("Zn_Speed", "Speed", 65535),
                                    integer("Zn_Repeat", "Repeat", 65535),
                                },
                                page);
    // Name and module zone stay in the table and are stored but are hidden from the grid.
    hideColumn(grid, "Zn_Name");
    hideColumn(grid, "Zn_ModZn");
    box->addWidget(grid);

    // A single click opens the zone dialog only on the Zone_ID column; a double click on any cell
    // opens it too.
    connect(grid, &QAbstractItemView::clicked, this, [this, grid](const QModelIndex &index) {
        if (index.column() == grid->tableModel()->columnOf(QStringLiteral("Zone_ID")))
            openZoneDialog();
    });
    connect(grid, &QAbstractItemView::doubleClicked, this, &OspreyWindow::openZoneDialog);
}

void OspreyWindow::buildEventsPage()
{
    QGroupBox *page = addPage(kPageEvents, QStringLiteral("GroupBox12"), QStringLiteral("Status Events"));
    auto *box = new QVBoxLayout(page);
    // Event names are read-only, so only the enable flag, code and text of each event can be
    // edited.
    box->addWidget(addTable(QStringLiteral("ClientDataSet2"), QStringLiteral("DBGrid2"),
                            {
                                column("Event_ID", "ID", Kind::Integer, 0, true),
                                column("Event_Name", "Name of Status Event", Kind::Text, 50, true),
                                column("Enable", "E", Kind::Boolean),
                                column("Event_Code", "Code", Kind::Code, 3),
                                column("Status_Text", "Text", Kind::Text, 16),
                            },
                            page));
}

void OspreyWindow::buildOutputsPage()
{
    QGroupBox *page = addPage(kPageOutputs, QStringLiteral("GroupBox3"), QStringLiteral("Outputs"));
    auto *box = new QVBoxLayout(page);
    box->addWidget(addTable(QStringLiteral("ClientDataSet3"), QStringLiteral("DBGrid3"),
                            {
                                column("Out_ID", "ID", Kind::Integer, 0, true),
                                column("Out_Name", "Name", Kind::Text, 10, true),
                                pick("Out_Def", "Out definition", osprey::outputDefinitions(), 10, 15),
                            },
                            page));
}

void OspreyWindow::buildUsersPage()
{
    QGroupBox *page = addPage(kPageUsers, QStringLiteral("GroupBox13"), QStringLiteral("Users"));
    auto *box = new QVBoxLayout(page);
    // Telephone and code are both digit columns of at most 17 and 4 characters.
    TableColumn tel = column("User_Tel", "User Tel.", Kind::Digits, 17);
    tel.backspace = true;
    TableColumn code = column("User_Code", "User Code", Kind::Digits, 4);
    code.backspace = true;
    code.masked = true; // never drawn in clear
    QList<TableColumn> columns = {
        column("User_ID", "ID", Kind::Integer, 0, true),
        column("User_Type", "Type", Kind::Text, 10, true),
        column("User_Name", "Name", Kind::Text, 16),
        tel,
        code,
        column("User_Active", "User Active", Kind::Boolean),
    };
    // Eight partition columns, fields User_P1..User_P8 titled P1..P8.
    for (int j = 1; j <= 8; ++j)
        columns << TableColumn{QStringLiteral("User_P%1").arg(j), QStringLiteral("P%1").arg(j), Kind::Boolean};
    ConfigGrid *grid = addTable(QStringLiteral("ClientDataSet4"), QStringLiteral("DBGrid4"), columns, page);
    // The ID and active flag stay in the table and are stored but are not shown.
    hideColumn(grid, "User_ID");
    hideColumn(grid, "User_Active");
    box->addWidget(grid);
}

void OspreyWindow::buildModulesPage()
{
    // The bus modules page uses the kPageEthernet page number, the one the Bus Modules tree node
    // points to.
    QGroupBox *page = addPage(kPageEthernet, QStringLiteral("GroupBox18"), QStringLiteral("Bus Modules"));
    auto *box = new QVBoxLayout(page);
    // Only the serial number can be typed; hardware, zones and PGM are read-only and filled
    // elsewhere. Edits of the serial go through moduleSerialSetText.
    box->addWidget(addTable(QStringLiteral("ClientDataSet5"), QStringLiteral("DBGrid5"),
                            {
                                column("Module_ID", "ID", Kind::Integer, 0, true),
                                column("Module_SN", "Module SN", Kind::Text, 8),
                                column("Module_HW", "Hardware", Kind::Text, 0, true),
                                column("Module_Zn", "Zn", Kind::Text, 0, true),
                                column("Module_PGM", "PGM", Kind::Text, 0, true),
                            },
                            page));
}

} // namespace aviary
