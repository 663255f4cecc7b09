/*
 * Paints boolean grid cells as a style-drawn check box, with a caption for the current cell taken
 * from the model's tool-tip text. A left click inside the toggle area, or Space or Select, toggles
 * the check state. caption decides when the text shows, and toggleRect uses it to widen the
 * clickable area. editorEvent records the toggled cell, so captionOnToggle columns show their text
 * only after a click.
 */
#include "CheckBoxDelegate.h"

#include "FixedTableModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace aviary {

namespace {

constexpr int kMargin = 4;

// Returns null when the index belongs to another model or its column lies beyond the model's
// columns; callers then show no caption.
const TableColumn *columnOf(const QModelIndex &index)
{
    const auto *model = qobject_cast<const FixedTableModel *>(index.model());
    if (!model || index.column() >= model->columnCount())
        return nullptr;
    return &model->column(index.column());
}

bool isCurrent(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    return view && view->currentIndex() == index;
}

} // namespace

QRect CheckBoxDelegate::indicatorRect(const QStyleOptionViewItem &option) const
{
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget);
    // The box sits 4 px from the left edge and is centred vertically. A cell from y 0 to 19 has
    // centre 9, so a 13 px indicator starts at y 3.
    return QRect(option.rect.left() + kMargin, option.rect.center().y() - h / 2, w, h);
}

QString CheckBoxDelegate::caption(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TableColumn *column = columnOf(index);
    if (!column || !isCurrent(option, index))
        return {};
    // captionOnToggle columns wait until this cell's own box has been flipped. currentCellChanged
    // clears toggled_.
    if (column->captionOnToggle && toggled_ != index)
        return {};
    return index.data(Qt::ToolTipRole).toString(); // the column's caption for the state, in the language in use
}

QRect CheckBoxDelegate::toggleRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QRect rect = indicatorRect(option);
    const QString text = caption(option, index);
    if (!text.isEmpty())
        rect.setRight(option.rect.right());
    // The area is clipped to the cell and then joined with the indicator, so a click on the box
    // itself always toggles.
    return rect.intersected(option.rect).united(indicatorRect(option));
}

void CheckBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();

    // Background, selection and focus frame as any other cell, without the text.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    QStyleOptionButton box;
    box.rect = indicatorRect(option);
    box.state = QStyle::State_Enabled;
    // The box is drawn disabled when the view is disabled or the cell is not user-checkable.
    if (!(option.state & QStyle::State_Enabled) || !(index.flags() & Qt::ItemIsUserCheckable))
        box.state &= ~QStyle::State_Enabled;
    // A partially checked state is drawn as unchecked.
    box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);

    const QString text = caption(option, index);
    if (!text.isEmpty()) {
        QRect textRect = option.rect;
        // The text starts 4 px right of the box and is elided to the width that remains.
        textRect.setLeft(box.rect.right() + kMargin);
        const QPalette::ColorRole role =
            (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
        style->drawItemText(painter, textRect, Qt::AlignVCenter | Qt::AlignLeft, option.palette, true,
                            option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()), role);
    }
}

QSize CheckBoxDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The box alone: the current cell's caption is elided to the column
    // (its tool tip says it in full), so it does not widen every row.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Indicator width plus 4 px on each side.
    size.setWidth(indicatorRect(option).width() + 2 * kMargin);
    return size;
}

bool CheckBoxDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
        return false;
    const auto flip = [&] {
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Recorded before setData, so that caption() finds this cell when the view next paints it.
        toggled_ = index;
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left-button release inside toggleRect flips the value. Returning false leaves any
        // other release to the view.
        if (mouse->button() != Qt::LeftButton || !toggleRect(option, index).contains(mouse->position().toPoint()))
            return false;
        return flip();
    }
    case QEvent::MouseButtonDblClick: {
        // A double click is two clicks; the second must not start an editor.
        auto *mouse = static_cast<QMouseEvent *>(event);
        return mouse->button() == Qt::LeftButton && toggleRect(option, index).contains(mouse->position().toPoint());
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Space and Select flip the value. Every other key returns false, so no key opens an
        // editor or changes the value.
        if (key == Qt::Key_Space || key == Qt::Key_Select)
            return flip();
        return false;
    }
    default:
        return false;
    }
}

} // namespace aviary
