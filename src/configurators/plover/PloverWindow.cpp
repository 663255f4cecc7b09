/*
 * Builds the Plover configurator window. It has two tree pages: a main page with the administrator
 * numbers, the output options and a one-row zones grid, and a users grid. Control and table names
 * (Edit2, ComboBox10, ClientDataSet1, Zone_ID and others) match those used by ploverLayout's
 * fields and tables. The constructor adds the tree nodes, builds the pages and attaches the typing
 * and exit checks to the edits. It then shows the layout's defaults and finishes set-up.
 * registerPlover puts a factory for this window in the configurator registry.
 */
#include "PloverWindow.h"

#include "ConfigGrid.h"
#include "ConfiguratorRegistry.h"
#include "FixedTableModel.h"
#include "PageTree.h"
#include "PloverLayout.h"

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

// The identity of the Plover window: model, form name, captions and the name of its default
// configuration file.
ConfiguratorTraits ploverTraits()
{
    ConfiguratorTraits t;
    t.model = Model::Plover;
    t.formName = QStringLiteral("Plover_cfg");
    t.caption = QStringLiteral("Plover configuration");
    t.configTabCaption = QStringLiteral("Plover Configuration");
    t.defaultConfigFile = QStringLiteral("Plover_Default.ncfg");
    return t;
}

} // namespace

PloverWindow::PloverWindow(QWidget *parent) : ConfiguratorWindow(ploverTraits(), ploverLayout(), parent)
{
    addTreeNode(QStringLiteral("Main window"), kPageMain);
    addTreeNode(QStringLiteral("Users"), kPageUsers);

    buildMainPage();
    buildUsersPage();

    // Edit2 and Edit4 take digits up to kAdminTelLength (16). Edit3 takes at most 5 digits and is
    // checked against 65535 on leaving. Edit30 is checked as a 6-character password.
    FormControls::bindEdits(this, {
        {2, 2, ChangeCheck::Decimal, ExitCheck::Length, plover::kAdminTelLength},   // Tel.1
        {4, 4, ChangeCheck::Decimal, ExitCheck::Length, plover::kAdminTelLength},   // Tel.2
        {3, 3, ChangeCheck::Decimal, ExitCheck::Word65535, 5},                      // output pulse time
        {30, 30, ChangeCheck::None, ExitCheck::Password, 6},                        // SMS remote control password
    });
    // Edit30 is created in buildMainPage, so this line must come after that call or findChild
    // finds nothing.
    findChild<QLineEdit *>(QStringLiteral("Edit30"))->setEchoMode(QLineEdit::Password);

    // The form's own values, which a default configuration file overrides.
    showValue(layout().defaults());
    finishSetUp();
}

void PloverWindow::buildMainPage()
{
    QGroupBox *page = addPage(kPageMain, QStringLiteral("GroupBox1"), QStringLiteral("Main window"));
    auto *pageLayout = new QVBoxLayout(page);
    auto *blocks = new QHBoxLayout;
    pageLayout->addLayout(blocks);

    // Administrator numbers and the remote-control password.
    QGroupBox *admin = FormControls::groupBox(2, QStringLiteral("SMS To Admin Options"), page);
    auto *adminGrid = new QGridLayout(admin);
    const struct {
        int edit;
        int enable;
        const char *caption;
    } numbers[] = {{2, 10, "Tel.1  +"}, {4, 11, "Tel.2  +"}};
    for (int row = 0; row < 2; ++row) {
        QLineEdit *tel = FormControls::edit(numbers[row].edit, admin);
        adminGrid->addWidget(controls_.label(QString::fromLatin1(numbers[row].caption), tel, admin), row, 0);
        adminGrid->addWidget(tel, row, 1);
        adminGrid->addWidget(FormControls::checkBox(numbers[row].enable, QStringLiteral("enable"), admin), row, 2);
    }
    QLineEdit *password = FormControls::edit(30, admin);
    adminGrid->addWidget(controls_.label(QStringLiteral("SMS Remote Control Password (6 symbols):"), password, admin),
                         2, 0, 1, 3);
    adminGrid->addWidget(password, 3, 0, 1, 3, Qt::AlignLeft);
    // The empty stretch row below the password keeps the rows packed at the top of the group.
    adminGrid->setRowStretch(4, 1);
    blocks->addWidget(admin);

    // The output.
    QGroupBox *output = FormControls::groupBox(11, QStringLiteral("Output Options"), page);
    auto *outputGrid = new QGridLayout(output);
    QComboBox *mode = FormControls::comboBox(10, plover::switchModes(), output);
    // The layout's default for ComboBox10 is index -1, so a fresh window selects no item and shows
    // this text.
    mode->setPlaceholderText(QStringLiteral("Pulse mode")); // shown while no item is chosen
    outputGrid->addWidget(controls_.label(QStringLiteral("Output switch mode:"), mode, output), 0, 0);
    outputGrid->addWidget(mode, 0, 1, 1, 2, Qt::AlignLeft);
    QLineEdit *pulse = FormControls::edit(3, output);
    outputGrid->addWidget(controls_.label(QStringLiteral("Output Pulse time:"), pulse, output), 1, 0);
    outputGrid->addWidget(pulse, 1, 1);
    // A unit caption with no buddy, beside the pulse time box.
    outputGrid->addWidget(controls_.label(QStringLiteral("s"), nullptr, output), 1, 2);
    outputGrid->addWidget(FormControls::checkBox(12, QStringLiteral("Allow all incoming TEL numbers"), output), 2, 0, 1, 3);
    outputGrid->setColumnStretch(3, 1);
    outputGrid->setRowStretch(3, 1);
    blocks->addWidget(output);
    blocks->addStretch(1);

    // The one input.
    using Kind = TableColumn::Kind;
    TableColumn alarm{QStringLiteral("Alarm"), QStringLiteral("A"), Kind::Boolean, 0, false,
                      QStringLiteral("Alarm Enable"), QStringLiteral("Alarm Disable")};
    TableColumn restore{QStringLiteral("Restore"), QStringLiteral("R"), Kind::Boolean, 0, false,
                        QStringLiteral("Restore Enable"), QStringLiteral("Restore Disable")};
    alarm.captionOnToggle = restore.captionOnToggle = true;
    TableColumn type{QStringLiteral("Zone_Type"), QStringLiteral("Type"), Kind::PickList, 10};
    type.items = plover::zoneTypes();
    TableColumn speed{QStringLiteral("Zn_Speed"), QStringLiteral("Speed"), Kind::Integer};
    // The layout stores speed and repeat in 2 bytes per zone, which covers 0..65535.
    speed.maximum = 65535;
    speed.suffix = QStringLiteral("ms");
    TableColumn repeat{QStringLiteral("Zn_Repeat"), QStringLiteral("Repeat"), Kind::Integer};
    repeat.maximum = 65535;
    repeat.suffix = QStringLiteral("s");
    // Column field names match the layout's zones table, which has kZoneRows (1) row; Type
    // defaults to "NO" there.
    ConfigGrid *zones = addTable(QStringLiteral("ClientDataSet1"), QStringLiteral("DBGrid1"),
                                 {
                                     {QStringLiteral("Zone_ID"), QStringLiteral("Zn"), Kind::Integer, 0, true},
                                     {QStringLiteral("Zn_Name"), QStringLiteral("Zn Name"), Kind::Text, 20, true},
                                     alarm,
                                     restore,
                                     type,
                                     {QStringLiteral("Alarm_Text"), QStringLiteral("Alarm text"), Kind::Text, 20},
                                     {QStringLiteral("Restore_Text"), QStringLiteral("Restore Text"), Kind::Text, 20},
                                     speed,
                                     repeat,
                                 },
                                 page);
    pageLayout->addWidget(zones);
    pageLayout->addStretch(1);
}

void PloverWindow::buildUsersPage()
{
    QGroupBox *page = addPage(kPageUsers, QStringLiteral("GroupBox13"), QStringLiteral("Users"));
    auto *box = new QVBoxLayout(page);
    using Kind = TableColumn::Kind;
    // 200 rows (kUserRows). User_Tel accepts up to kUserTelLength (17) digits, the length the
    // layout gives its fixed-text column.
    ConfigGrid *users = addTable(QStringLiteral("ClientDataSet4"), QStringLiteral("DBGrid4"),
                                 {
                                     {QStringLiteral("User_ID"), QStringLiteral("ID"), Kind::Integer, 0, true},
                                     {QStringLiteral("User_Tel"), QStringLiteral("User Tel."), Kind::Digits,
                                      plover::kUserTelLength},
                                     {QStringLiteral("User_Active"), QStringLiteral("User Active"), Kind::Boolean},
                                 },
                                 page);
    // The active flag is carried between the image and the table, not shown.
    users->setColumnHidden(users->tableModel()->columnOf(QStringLiteral("User_Active")), true);
    box->addWidget(users);
}

void registerPlover()
{
    // The entry pairs Model::Plover with a factory that creates a new window and returns it as a
    // QWidget.
    ConfiguratorRegistry::add({Model::Plover, [] { return static_cast<QWidget *>(new PloverWindow); }, {}});
}

} // namespace aviary
