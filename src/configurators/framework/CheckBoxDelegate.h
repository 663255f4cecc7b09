#pragma once
// Boolean cells of a configurator grid: every cell shows a check box; the
// current cell also says what the box means ("Alarm Enable"), or, in columns
// that ask for it, says so only once its box has been clicked. A click on the
// box (or on that caption) and the space bar toggle the value; no other key
// edits it.
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace aviary {

class CheckBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }

    // The part of the cell that toggles on a click.
    QRect toggleRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // The view's current cell moved: a caption shown on a click goes.
    void currentCellChanged() { toggled_ = QPersistentModelIndex(); }

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QRect indicatorRect(const QStyleOptionViewItem &option) const;
    QString caption(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // The cell whose box was toggled since it became current.
    QPersistentModelIndex toggled_;
};

} // namespace aviary
