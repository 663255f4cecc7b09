#pragma once
// The grid of a configurator table: one row per record, check boxes in
// Boolean columns, the code editor in code columns. The table has a fixed
// size, so no key adds or removes a row.
#include <QTableView>

namespace aviary {

class FixedTableModel;
class CheckBoxDelegate;
class CodeDelegate;
class IntegerDelegate;
class PickListDelegate;

class ConfigGrid : public QTableView
{
    Q_OBJECT
public:
    explicit ConfigGrid(QWidget *parent = nullptr);

    // Also chooses each column's delegate from its kind.
    void setTableModel(FixedTableModel *model);
    FixedTableModel *tableModel() const { return model_; }

    // Hands an open cell editor's text to the table, as leaving the cell would.
    void commitOpenEditor();
    // Closes an open cell editor without keeping its text (new values are shown).
    void discardOpenEditor();
    // Widens the column of field to hold widest (a value it may take later,
    // not only the one it starts with).
    void fitColumn(const QString &field, const QString &widest);
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void closeOpenEditors(bool keepText);
    bool isMasked(const QModelIndex &index) const;

    FixedTableModel *model_ = nullptr;
    CheckBoxDelegate *checkBoxes_;
    CodeDelegate *codes_;
    PickListDelegate *pickLists_;
    IntegerDelegate *integers_;
};

} // namespace aviary
