#pragma once
// Controls named as the form resources name them ("Edit2", "CheckBox10",
// "ComboBox10", "Label5"), so that the layout and the language files find
// them, and the checks and lengths of a form's edit boxes bound in one go.
#include "FieldChecks.h"

#include <QString>
#include <QStringList>
#include <initializer_list>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace aviary {

class FormControls
{
public:
    // Labels are numbered from firstLabel on (Label1 is the firmware tab's).
    explicit FormControls(int firstLabel = 2) : nextLabel_(firstLabel) {}

    static QLineEdit *edit(int number, QWidget *parent);
    static QCheckBox *checkBox(int number, const QString &caption, QWidget *parent);
    static QComboBox *comboBox(int number, const QStringList &items, QWidget *parent);
    // A group box inside a page (GroupBoxN, numbered as in the form).
    static QGroupBox *groupBox(int number, const QString &title, QWidget *parent);
    // The next LabelN; a buddy takes the focus for the label's mnemonic.
    QLabel *label(const QString &text, QWidget *buddy, QWidget *parent);

    // Which checks Edit<first> .. Edit<last> get and how many characters
    // they take (0: no limit); a limited box is about as wide as its text.
    struct EditRule {
        int first;
        int last;
        ChangeCheck change;
        ExitCheck exit;
        int maxLength;
    };
    static void bindEdits(QWidget *form, std::initializer_list<EditRule> rules);

private:
    int nextLabel_;
};

} // namespace aviary
