#pragma once
// A configurator table: a fixed number of rows, each row a record of the
// configuration image. Rows can be neither added nor removed.
#include "TableColumn.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace aviary {

class FixedTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // rows: the default records, one map of field name to value per row.
    FixedTableModel(QList<TableColumn> columns, QList<QVariantMap> rows, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Assignment from a view: a code field goes through the set-text rule,
    // a Boolean field takes Qt::CheckStateRole or a bool.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Column titles can be replaced (translation).
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;

    const QList<TableColumn> &columns() const { return columns_; }
    const TableColumn &column(int c) const { return columns_.at(c); }
    int columnOf(const QString &field) const; // -1 when there is no such field

    // Direct access for showing and collecting a configuration: no
    // set-text rule or editing limit applies, so a value from an image is
    // kept whole. Unknown fields and rows are ignored.
    QVariant value(int row, const QString &field) const;
    void setValue(int row, const QString &field, const QVariant &value);
    QVariantMap row(int r) const { return rows_.value(r); }
    void setRow(int r, const QVariantMap &values);

    // The texts a column's width must hold: the values it shows, and for an
    // editable column the widest it can take (every pick-list item, the
    // largest number with its unit, a full code or telephone number, the
    // column's widest). Empty for Boolean columns, which show only a check box.
    QStringList sizingTexts(int c) const;

    // Flips a Boolean cell; false when the cell is not an editable Boolean.
    bool toggle(const QModelIndex &index);

    void restoreDefaults();

    // A model's own set-text rule for a field: a text given from a cell
    // editor or a dialog goes to the handler instead of being stored; the
    // handler stores what it decides through setValue.
    using SetTextHandler = std::function<void(int row, const QString &text)>;
    void setSetTextHandler(const QString &field, SetTextHandler handler);
    // A pick list that follows the configuration (Osprey module inputs).
    void setItems(const QString &field, const QStringList &items);

    // What column c shows for a text it holds or says (a pick-list item, a
    // row caption, a check box's caption): its translation, else the text.
    QString shownText(int c, const QString &text) const;
    // The text a shown one stands for in column c (the inverse of shownText).
    QString heldText(int c, const QString &shown) const;

private:
    // A value of the column's type, as it is; and within its editing limits.
    static QVariant converted(const TableColumn &column, const QVariant &value);
    QVariant normalised(const TableColumn &column, const QVariant &value) const;

    QList<TableColumn> columns_;
    QList<QVariantMap> rows_;
    QList<QVariantMap> defaults_;
    QMap<QString, SetTextHandler> setTextHandlers_;
    QHash<int, QHash<QString, QString>> shownTexts_; // column -> held text -> shown text
};

} // namespace aviary
