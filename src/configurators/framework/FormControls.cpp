#include "FormControls.h"

#include "FieldCheckBinding.h"
#include "TypingLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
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
    l->setObjectName(QStringLiteral("Label%1").arg(nextLabel_++));
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

void FormControls::bindEdits(QWidget *form, std::initializer_list<EditRule> rules)
{
    for (const EditRule &rule : rules) {
        for (int n = rule.first; n <= rule.last; ++n) {
            auto *box = form->findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(n));
            if (!box)
                continue;
            if (rule.maxLength > 0) {
                setTypingLimit(box, rule.maxLength);
                // Room for the longest text the box takes, and little more.
                const int chars = std::max(rule.maxLength, 2) + 1;
                box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QString(chars, u'D')) + 14);
            }
            FieldCheckBinding::bind(box, rule.change, rule.exit);
        }
    }
}

} // namespace aviary
