#pragma once
// The grid of a configurator table: one row per record, check boxes in
// Boolean columns, the code editor in code columns. The table has a fixed
// size, so no key adds or removes a row.
#include <QTableView>
#include <QVector>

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
    // (FixedTableModel::sizingTexts, and an editable text column its typing
    // limit); check-box columns as their title or the box. Runs again when a
    // title changes (translation); a wider value shown later widens its
    // column. Rows take the style's height.
    void fitColumns();

    // The grid asks its layout for room for every column, so that none is
    // out of view, and for every row of a short table (up to
    // kRowsShownWhole); a longer table shows at least that many rows and
    // grows with its page.
    static constexpr int kRowsShownWhole = 8;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    FixedTableModel *tableModel() const { return model_; }

    // Hands an open cell editor's text to the table, as leaving the cell would.
    void commitOpenEditor();
    // Closes an open cell editor without keeping its text (new values are shown).
    void discardOpenEditor();
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void closeOpenEditors(bool keepText);
    void widenFor(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    // Width of a cell of column showing text.
    int cellWidth(int column, const QString &text) const;
    // A column's width as its title and values need it.
    void setFittedWidth(int column, int width);
    // The rows at the style's height: what the cells' delegates ask for, and
    // at least the style's smallest row.
    void fitRows();
    // The frame, the header and rows rows.
    int heightFor(int rows) const;
    // Every visible column, and room for the vertical scroll bar of a table
    // that may not show all its rows.
    int widthOfAllColumns() const;
    bool isMasked(const QModelIndex &index) const;

    FixedTableModel *model_ = nullptr;
    QVector<int> fittedWidths_; // per column, before the last one stretches
    CheckBoxDelegate *checkBoxes_;
    CodeDelegate *codes_;
    PickListDelegate *pickLists_;
    IntegerDelegate *integers_;
};

} // namespace aviary
