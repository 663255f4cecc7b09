#pragma once
// The zone settings dialog of the Osprey: the fields of one zone, bound to
// the zones table's current row. A change goes through the table's set-text
// rules as a change in the grid does. Non-modal, on top of its window.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace aviary {

class FixedTableModel;

class OspreyZoneDialog : public QDialog
{
    Q_OBJECT
public:
    OspreyZoneDialog(FixedTableModel *zones, QWidget *parent);

    // The zone the controls show and edit (row counted from 0), with the
    // zones grid's pick lists for the four lists.
    void follow(int row);
    int row() const { return row_; }

private:
    void refresh();
    void setField(const QString &field, const QVariant &value);
    QComboBox *list(const QString &name, const QString &field);
    QLineEdit *box(const QString &name, const QString &field);
    QCheckBox *check(const QString &name, const QString &caption, const QString &field);

    FixedTableModel *zones_;
    int row_ = 0;
};

} // namespace aviary
