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

    // Also chooses each column's delegate from its kind and fits the columns.
    void setTableModel(FixedTableModel *model);
    // Each column as wide as its title and the widest value it takes
    // (FixedTableModel::sizingTexts); check-box columns as their title or
    // the box. Runs again when a title changes (translation); a wider value
    // shown later widens its column.
    void fitColumns();
    FixedTableModel *tableModel() const { return model_; }

    // Hands an open cell editor's text to the table, as leaving the cell would.
    void commitOpenEditor();
    // Closes an open cell editor without keeping its text (new values are shown).
    void discardOpenEditor();
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void closeOpenEditors(bool keepText);
    void widenFor(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    // Width of a cell of column showing text.
    int cellWidth(int column, const QString &text) const;
    bool isMasked(const QModelIndex &index) const;

    FixedTableModel *model_ = nullptr;
    CheckBoxDelegate *checkBoxes_;
    CodeDelegate *codes_;
    PickListDelegate *pickLists_;
    IntegerDelegate *integers_;
};

} // namespace aviary
