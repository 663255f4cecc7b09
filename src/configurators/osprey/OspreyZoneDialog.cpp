/*
 * A non-modal dialog that edits one row of a FixedTableModel, one control per table field. The
 * constructor builds the controls through list, box and check, each bound by name to a field.
 * follow picks the row, refills the pick lists and calls refresh. refresh copies the row's values
 * into the controls with their signals blocked, so showing a value never writes it back. A user
 * edit goes through setField, which writes the model and then refreshes. Changes made elsewhere
 * reach the dialog through the model's dataChanged signal.
 */
#include "OspreyZoneDialog.h"

#include "EditBoxWidth.h"
#include "FixedTableModel.h"
#include "ProgramText.h"
#include "TypingLimit.h"
#include "WidgetWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace aviary {

namespace {
// %1 is the zone counted from 1, since follow passes row_ + 1; row 0 gives "Zone 1 Settings".
const ProgramText kZoneSettings("ZoneSettingsCaption", "Zone %1 Settings");
// The dialog's controls and the zones-table fields they show.
const char *const kLists[][2] = {
    {"ZnDefList", "Zn_Def"}, {"ZnTypeList", "Zone_Type"}, {"ZnPartList", "Partition"}, {"ZnModList", "Zn_Module"}};
// refresh looks each control up by its object name, so every pair here must match the name and
// field that the constructor gives to box, list or check.
const char *const kBoxes[][2] = {
    {"DBEdit3", "Code"}, {"DBEdit5", "Alarm_Text"}, {"DBEdit4", "Restore_Text"}, {"DBEdit1", "Zn_Speed"}, {"DBEdit2", "Zn_Repeat"}};
const char *const kChecks[][2] = {{"DBCheckBox1", "Alarm"}, {"DBCheckBox3", "Restore"}, {"DBCheckBox2", "BYP"}};
} // namespace

OspreyZoneDialog::OspreyZoneDialog(FixedTableModel *zones, QWidget *parent) : QDialog(parent), zones_(zones)
{
    setObjectName(QStringLiteral("Osprey_Zones"));
    setWindowTitle(QStringLiteral("Zone"));
    setModal(false);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose, false); // reused for every zone until the window closes

    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Captions are numbered in the order they are created: Zone Definition is Label1 and Event
    // Repeat Timeout is Label9, so reordering the rows renumbers the labels.
    int label = 1;
    const auto caption = [&](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QStringLiteral("Label%1").arg(label++));
        l->setBuddy(buddy);
        return l;
    };
    QComboBox *definition = list(QStringLiteral("ZnDefList"), QStringLiteral("Zn_Def"));
    form->addRow(caption(QStringLiteral("Zone Definition"), definition), definition);
    QComboBox *type = list(QStringLiteral("ZnTypeList"), QStringLiteral("Zone_Type"));
    form->addRow(caption(QStringLiteral("Zone Type"), type), type);
    QComboBox *partition = list(QStringLiteral("ZnPartList"), QStringLiteral("Partition"));
    form->addRow(caption(QStringLiteral("Partition Assign"), partition), partition);
    QLineEdit *code = box(QStringLiteral("DBEdit3"), QStringLiteral("Code"));
    form->addRow(caption(QStringLiteral("CID code"), code), code);
    QComboBox *module = list(QStringLiteral("ZnModList"), QStringLiteral("Zn_Module"));
    form->addRow(caption(QStringLiteral("Module Assign"), module), module);
    QLineEdit *alarm = box(QStringLiteral("DBEdit5"), QStringLiteral("Alarm_Text"));
    form->addRow(caption(QStringLiteral("Alarm Text"), alarm), alarm);
    QLineEdit *restore = box(QStringLiteral("DBEdit4"), QStringLiteral("Restore_Text"));
    form->addRow(caption(QStringLiteral("Restore Text"), restore), restore);
    outer->addLayout(form);

    auto *options = new QGroupBox(QStringLiteral("Zone Options"), this);
    options->setObjectName(QStringLiteral("GroupBox1"));
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(check(QStringLiteral("DBCheckBox1"), QStringLiteral("Alarm Enabled"), QStringLiteral("Alarm")));
    optionsLayout->addWidget(check(QStringLiteral("DBCheckBox3"), QStringLiteral("Restore Enabled"), QStringLiteral("Restore")));
    optionsLayout->addWidget(check(QStringLiteral("DBCheckBox2"), QStringLiteral("Bypass Enabled"), QStringLiteral("BYP")));
    outer->addWidget(options);

    auto *times = new QFormLayout;
    QLineEdit *speed = box(QStringLiteral("DBEdit1"), QStringLiteral("Zn_Speed"));
    times->addRow(caption(QStringLiteral("Zone Speed"), speed), speed);
    QLineEdit *repeat = box(QStringLiteral("DBEdit2"), QStringLiteral("Zn_Repeat"));
    times->addRow(caption(QStringLiteral("Event Repeat Timeout"), repeat), repeat);
    outer->addLayout(times);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    // Not auto-default, so the Return and Enter keys go to the Exit action below and not to this
    // button.
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    outer->addLayout(buttons);

    auto *exitAction = new QAction(QStringLiteral("Exit"), this);
    exitAction->setObjectName(QStringLiteral("Exit"));
    exitAction->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Escape)});
    // The keys close the dialog only while the focus is in the dialog or one of its children.
    exitAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(exitAction, &QAction::triggered, this, &QDialog::close);
    addAction(exitAction);

    // Every box as wide as what its cell of the zones table takes.
    fitEditBoxes(this);

    // A change made in the grid shows here at once.
    connect(zones_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        // The changed range is inclusive: a change to rows 3..5 refreshes a dialog showing row 4
        // but not one showing row 6.
        if (from.row() <= row_ && row_ <= to.row())
            refresh();
    });
}

// Each item keeps the stored text as its data. activated fires only on a user's choice, never on
// refresh's setCurrentIndex, so a choice writes exactly that stored text.
QComboBox *OspreyZoneDialog::list(const QString &name, const QString &field)
{
    auto *combo = new QComboBox(this);
    combo->setObjectName(name);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Its items are the grid's pick list, shown as the grid shows them; each holds the text it stands for.
    combo->setProperty(kItemsAreValuesProperty, true);
    connect(combo, &QComboBox::activated, this,
            [this, combo, field](int item) { setField(field, combo->itemData(item).toString()); });
    return combo;
}

QLineEdit *OspreyZoneDialog::box(const QString &name, const QString &field)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    // As many characters as the grid's cell editor takes.
    const TableColumn &column = zones_->column(zones_->columnOf(field));
    // An Integer column allows as many characters as its maximum has digits, e.g. 65535 gives 5.
    // Other kinds use column.size, and a limit of 0 or less sets none.
    const int limit = column.kind == TableColumn::Kind::Integer ? int(QString::number(column.maximum).size()) : column.size;
    if (limit > 0)
        setTypingLimit(edit, limit);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, field] {
        // editingFinished also fires when focus leaves an unchanged box. Comparing with the stored
        // value avoids rewriting the same value and causing a dataChanged round trip.
        if (edit->text() != zones_->value(row_, field).toString())
            setField(field, edit->text());
    });
    return edit;
}

QCheckBox *OspreyZoneDialog::check(const QString &name, const QString &caption, const QString &field)
{
    auto *box = new QCheckBox(caption, this);
    box->setObjectName(name);
    // clicked fires only on user clicks, not on refresh's setChecked, so only the user's choice is
    // written.
    connect(box, &QCheckBox::clicked, this, [this, field](bool checked) { setField(field, checked); });
    return box;
}

void OspreyZoneDialog::setField(const QString &field, const QVariant &value)
{
    // Through the table as the grid's editor goes: the set-text rules apply.
    zones_->setData(zones_->index(row_, zones_->columnOf(field)), value, Qt::EditRole);
    refresh(); // a refused text shows what the zone kept
}

void OspreyZoneDialog::follow(int row)
{
    // Keeps the row inside the table: with 32 zones, 40 becomes 31 and -1 becomes 0.
    row_ = std::clamp(row, 0, zones_->rowCount() - 1);
    setWindowTitle(kZoneSettings.arg(row_ + 1));
    for (const auto &entry : kLists) {
        auto *combo = findChild<QComboBox *>(QLatin1String(entry[0]));
        const int column = zones_->columnOf(QLatin1String(entry[1]));
        // The list is rebuilt from the column's items: each item shows the grid's text and holds
        // the stored text, which refresh matches and setField writes.
        QSignalBlocker block(combo);
        combo->clear();
        for (const QString &item : zones_->column(column).items)
            combo->addItem(zones_->shownText(column, item), item);
        combo->setMaxVisibleItems(20);
    }
    refresh();
}

void OspreyZoneDialog::refresh()
{
    for (const auto &entry : kLists) {
        auto *combo = findChild<QComboBox *>(QLatin1String(entry[0]));
        const QString text = zones_->value(row_, QLatin1String(entry[1])).toString();
        QSignalBlocker block(combo);
        // A text that is not an item (a placeholder, "ERROR") is shown as it is.
        combo->setCurrentIndex(combo->findData(text, Qt::UserRole, Qt::MatchFixedString));
        combo->setPlaceholderText(zones_->shownText(zones_->columnOf(QLatin1String(entry[1])), text));
    }
    for (const auto &entry : kBoxes) {
        auto *edit = findChild<QLineEdit *>(QLatin1String(entry[0]));
        QSignalBlocker block(edit);
        showWhole(edit, zones_->value(row_, QLatin1String(entry[1])).toString());
        fitEditBox(edit); // no signal while blocked: a longer value widens the box here
    }
    for (const auto &entry : kChecks) {
        auto *box = findChild<QCheckBox *>(QLatin1String(entry[0]));
        QSignalBlocker block(box);
        // The stored value is read as a bool, so false, 0 or an empty value leaves the box clear.
        box->setChecked(zones_->value(row_, QLatin1String(entry[1])).toBool());
    }
}

} // namespace aviary
