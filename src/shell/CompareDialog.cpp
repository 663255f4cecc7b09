#include "CompareDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace aviary {

DifferenceModel::DifferenceModel(QVector<ConfigDifference> differences, QString sideA, QString sideB, QObject *parent)
    : QAbstractTableModel(parent), differences_(std::move(differences)), sideA_(std::move(sideA)),
      sideB_(std::move(sideB))
{
}

int DifferenceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(differences_.size());
}

int DifferenceModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant DifferenceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= differences_.size())
        return {};
    const ConfigDifference &d = differences_.at(index.row());
    if (role == Qt::ToolTipRole)
        return d.key;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    // Without a window to ask, a cell's table stands in for its page.
    case PageColumn: return d.page.isEmpty() ? d.table : d.page;
    case FieldColumn: return d.caption;
    case RowColumn: return d.row >= 0 ? QVariant(d.row + 1) : QVariant();
    case SideAColumn: return ConfigDifference::valueText(d.a);
    case SideBColumn: return ConfigDifference::valueText(d.b);
    }
    return {};
}

QVariant DifferenceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case PageColumn: return QStringLiteral("Page");
    case FieldColumn: return QStringLiteral("Field");
    case RowColumn: return QStringLiteral("Row");
    case SideAColumn: return sideA_;
    case SideBColumn: return sideB_;
    }
    return {};
}

CompareDialog::CompareDialog(const QString &caption, const QString &sideA, const QString &sideB,
                             const QVector<ConfigDifference> &differences, QWidget *parent)
    : QDialog(parent), model_(new DifferenceModel(differences, sideA, sideB, this))
{
    setObjectName(QStringLiteral("CompareDialog"));
    setWindowTitle(caption);
    auto *summary = new QLabel(differences.isEmpty()
                                   ? QStringLiteral("No differences.")
                                   : QStringLiteral("%1 field(s) differ.").arg(differences.size()),
                               this);
    summary->setObjectName(QStringLiteral("SummaryLabel"));
    auto *view = new QTableView(this);
    view->setObjectName(QStringLiteral("DifferenceView"));
    view->setModel(model_);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->resizeColumnsToContents();
    view->setVisible(!differences.isEmpty());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(view, 1);
    layout->addWidget(buttons);
    resize(640, differences.isEmpty() ? 120 : 360);
}

} // namespace aviary
