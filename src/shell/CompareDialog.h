#pragma once
// The list of fields two configurations hold differently: a table model a
// test can read directly, and the dialog that shows it.
#include "ConfigDiff.h"

#include <QAbstractTableModel>
#include <QDialog>

namespace aviary {

class DifferenceModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { PageColumn, FieldColumn, RowColumn, SideAColumn, SideBColumn, ColumnCount };

    DifferenceModel(QVector<ConfigDifference> differences, QString sideA, QString sideB, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const QVector<ConfigDifference> &differences() const { return differences_; }

private:
    QVector<ConfigDifference> differences_;
    QString sideA_;
    QString sideB_;
};

class CompareDialog : public QDialog
{
    Q_OBJECT
public:
    // summary: what the list means, above it; by default the number of
    // fields that differ (or that none does).
    CompareDialog(const QString &caption, const QString &sideA, const QString &sideB,
                  const QVector<ConfigDifference> &differences, QWidget *parent = nullptr, const QString &summary = {});

    DifferenceModel *model() const { return model_; }

private:
    DifferenceModel *model_;
};

} // namespace aviary
