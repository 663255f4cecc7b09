/*
 * Builds the widgets of configurator forms under object names made from a kind and a number, so
 * that later findChild lookups by name reach them. applyLinkRule finds the transport combo box and
 * two edit boxes this way, and bindEdits walks ranges of edit boxes to give each a typing limit
 * and its field checks. label is the only member that advances the object's counter, so labels are
 * numbered in the order they are made. byteBoxes, ownAddressRows and editGroup all create labels
 * through it.
 */
#include "FormControls.h"

#include "FieldCheckBinding.h"
#include "TypingLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace aviary {

QLineEdit *FormControls::edit(int number, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QStringLiteral("Edit%1").arg(number));
    return box;
}

QCheckBox *FormControls::checkBox(int number, const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QStringLiteral("CheckBox%1").arg(number));
    return box;
}

QComboBox *FormControls::comboBox(int number, const QStringList &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("ComboBox%1").arg(number));
    box->addItems(items);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

QGroupBox *FormControls::groupBox(int number, const QString &title, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QStringLiteral("GroupBox%1").arg(number));
    return box;
}

QLabel *FormControls::label(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // With the default start of 2, the first label is Label2 and the next is Label3, counting
    // labels made inside byteBoxes and editGroup.
    l->setObjectName(QStringLiteral("Label%1").arg(nextLabel_++));
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

QHBoxLayout *FormControls::withUnit(QWidget *box, QLabel *unit)
{
    auto *row = new QHBoxLayout;
    row->addWidget(box);
    row->addWidget(unit);
    row->addStretch(1);
    return row;
}

void FormControls::byteBoxes(QGridLayout *grid, int row, const QString &caption, int firstEdit, int count,
                             const QString &separator, QWidget *parent)
{
    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(2);
    QLabel *title = label(caption, nullptr, parent);
    for (int i = 0; i < count; ++i) {
        // Separators go only between boxes, so four boxes get three dots.
        if (i > 0)
            boxes->addWidget(new QLabel(separator, parent)); // unnamed: nothing to translate
        QLineEdit *box = edit(firstEdit + i, parent);
        box->setAlignment(Qt::AlignRight);
        // The caption's mnemonic moves the focus to the first box of the row.
        if (i == 0)
            title->setBuddy(box);
        boxes->addWidget(box);
    }
    boxes->addStretch(1);
    grid->addWidget(title, row, 0);
    grid->addLayout(boxes, row, 1);
}

int FormControls::ownAddressRows(QGridLayout *grid, int row, QWidget *parent)
{
    // DHCP spans both grid columns. The four rows used mean the returned row is the given row plus
    // 4.
    grid->addWidget(checkBox(1, QStringLiteral("DHCP"), parent), row++, 0, 1, 2);
    byteBoxes(grid, row++, QStringLiteral("Internal  IP"), 4, 4, QStringLiteral("."), parent);
    byteBoxes(grid, row++, QStringLiteral("Gateway IP 2"), 8, 4, QStringLiteral("."), parent);
    byteBoxes(grid, row++, QStringLiteral("Mask"), 12, 4, QStringLiteral("."), parent);
    return row;
}

QGroupBox *FormControls::editGroup(const QString &objectName, const QString &title, int editNumber,
                                   const QString &caption, QWidget *parent)
{
    auto *group = new QGroupBox(title, parent);
    group->setObjectName(objectName);
    auto *row = new QHBoxLayout(group);
    QLineEdit *box = edit(editNumber, group);
    row->addWidget(label(caption, box, group));
    row->addWidget(box);
    row->addStretch(1);
    return group;
}

bool FormControls::applyLinkRule(QWidget *form, const LinkRule &rule)
{
    auto *transport = form->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    auto *serial = form->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    auto *slave = form->findChild<QLineEdit *>(QStringLiteral("Edit17"));
    // If any of the three controls is not found, nothing is changed.
    if (!transport || !serial || !slave)
        return false;
    // An empty transport keeps the current choice and only sets its enabled state.
    if (rule.transport)
        transport->setCurrentIndex(*rule.transport);
    transport->setEnabled(rule.transportEnabled);
    serial->setEnabled(rule.serialEnabled);
    slave->setEnabled(rule.slaveAddressEnabled);
    return true;
}

void FormControls::bindEdits(QWidget *form, std::initializer_list<EditRule> rules)
{
    for (const EditRule &rule : rules) {
        for (int n = rule.first; n <= rule.last; ++n) {
            auto *box = form->findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(n));
            // Numbers with no box are skipped, so a range may span gaps.
            if (!box)
                continue;
            // With a maxLength of 0, no typing limit is set, but the checks are still bound.
            if (rule.maxLength > 0)
                setTypingLimit(box, rule.maxLength);
            FieldCheckBinding::bind(box, rule.change, rule.exit);
        }
    }
}

} // namespace aviary
