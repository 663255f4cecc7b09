#pragma once
// Controls named as the form resources name them ("Edit2", "CheckBox10",
// "ComboBox10", "Label5"), so that the layout and the language files find
// them, and the checks and lengths of a form's edit boxes bound in one go.
#include "FieldChecks.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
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
    static QGroupBox *groupBox(int number, const QString &title, QWidget *parent);
    // The next LabelN; a buddy takes the focus for the label's mnemonic.
    QLabel *label(const QString &text, QWidget *buddy, QWidget *parent);
    // A box with its unit right after it ("s", "min"), as one grid cell.
    static QHBoxLayout *withUnit(QWidget *box, QLabel *unit);
    // A row of one-byte boxes Edit<firstEdit>.. (IP address, MAC address)
    // with its caption, in row of grid.
    void byteBoxes(QGridLayout *grid, int row, const QString &caption, int firstEdit, int count,
                   const QString &separator, QWidget *parent);

    // Which checks Edit<first> .. Edit<last> get and how many characters
    // they take (0: no limit); the window fits each box to that (EditBoxWidth.h).
    struct EditRule {
        int first;
        int last;
        ChangeCheck change;
        ExitCheck exit;
        int maxLength;
    };
    static void bindEdits(QWidget *form, std::initializer_list<EditRule> rules);

    // The own address block of the Ethernet communicators from row on:
    // CheckBox1 "DHCP", then the octets of "Internal  IP" (Edit4..7),
    // "Gateway IP 2" (Edit8..11) and "Mask" (Edit12..15). Returns the next row.
    int ownAddressRows(QGridLayout *grid, int row, QWidget *parent);

    // A group box holding one captioned edit box (the EBS and RRK1 settings).
    QGroupBox *editGroup(const QString &objectName, const QString &title, int editNumber, const QString &caption,
                         QWidget *parent);

    // The data protocol rule of the Ethernet communicators on their shared
    // controls: the transport (ComboBox2) forced to an item where the rule
    // says so and enabled or not, the EBS serial number (Edit1) and the RRK1
    // slave address (Edit17) enabled or not. False while the form is still
    // being built.
    struct LinkRule {
        std::optional<int> transport;
        bool transportEnabled;
        bool serialEnabled;
        bool slaveAddressEnabled;
    };
    static bool applyLinkRule(QWidget *form, const LinkRule &rule);

private:
    int nextLabel_;
};

} // namespace aviary
