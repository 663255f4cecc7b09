/*
 * Shows the configuration fields that differ between two sides. DifferenceModel holds its own copy
 * of a ConfigDifference list and presents it as a flat five-column table. CompareDialog builds a
 * summary label, a read-only table view on that model and a Close button. Nothing changes the rows
 * after construction, so the table and the summary stay fixed while the dialog is open. The two
 * value columns are titled with the side names the caller passes in.
 */
#include "CompareDialog.h"

#include "ProgramText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace aviary {

namespace {
const ProgramText kPageColumn("ComparePageColumn", "Page");
const ProgramText kFieldColumn("CompareFieldColumn", "Field");
const ProgramText kRowColumn("CompareRowColumn", "Row");
const ProgramText kNoDifferences("NoDifferences", "No differences.");
const ProgramText kFieldsDiffer("FieldsDiffer", "Fields that differ: %1.");
} // namespace

// The list is taken by value and moved in, so the model keeps its own rows whatever later happens
// to the caller's vector.
DifferenceModel::DifferenceModel(QVector<ConfigDifference> differences, QString sideA, QString sideB, QObject *parent)
    : QAbstractTableModel(parent), differences_(std::move(differences)), sideA_(std::move(sideA)),
      sideB_(std::move(sideB))
{
}

int DifferenceModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, and any valid parent (a cell) reports none.
    return parent.isValid() ? 0 : int(differences_.size());
}

int DifferenceModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant DifferenceModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes from another model and rows past the end of the list.
    if (!index.isValid() || index.row() >= differences_.size())
        return {};
    const ConfigDifference &d = differences_.at(index.row());
    // Every column's tool tip is the difference's key, so hovering any cell of a row names the
    // same field.
    if (role == Qt::ToolTipRole)
        return d.key;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    // Without a window to ask, a cell's table stands in for its page.
    case PageColumn: return d.page.isEmpty() ? d.table : d.page;
    case FieldColumn: return d.caption;
    // Rows are stored zero-based and shown one-based, e.g. row 0 displays as 1; a negative row
    // leaves the cell empty.
    case RowColumn: return d.row >= 0 ? QVariant(d.row + 1) : QVariant();
    // Both value columns go through the same formatter, so the two sides read alike.
    case SideAColumn: return ConfigDifference::valueText(d.a);
    case SideBColumn: return ConfigDifference::valueText(d.b);
    }
    return {};
}

QVariant DifferenceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display get the base class default.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case PageColumn: return kPageColumn.text();
    case FieldColumn: return kFieldColumn.text();
    case RowColumn: return kRowColumn.text();
    // The value columns take the side names given to the constructor, so the caller decides how
    // each side is labelled.
    case SideAColumn: return sideA_;
    case SideBColumn: return sideB_;
    }
    return {};
}

// The model is parented to the dialog and deleted with it; model() hands it out without giving up
// ownership.
CompareDialog::CompareDialog(const QString &caption, const QString &sideA, const QString &sideB,
                             const QVector<ConfigDifference> &differences, QWidget *parent, const QString &summary)
    : QDialog(parent), model_(new DifferenceModel(differences, sideA, sideB, this))
{
    setObjectName(QStringLiteral("CompareDialog"));
    setWindowTitle(caption);
    // A caller's summary is used first. Otherwise an empty list gives the no-differences text, and
    // any other list fills %1 with its count, e.g. 3 differences give "Fields that differ: 3.".
    auto *summaryLabel = new QLabel(!summary.isEmpty()         ? summary
                                    : differences.isEmpty() ? kNoDifferences.text()
                                                            : kFieldsDiffer.arg(differences.size()),
                                    this);
    summaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    summaryLabel->setWordWrap(true);
    auto *view = new QTableView(this);
    view->setObjectName(QStringLiteral("DifferenceView"));
    view->setModel(model_);
    // Whole-row selection with no edit triggers makes the table a read-only list.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    // Columns are sized once, after the model is set, because the rows never change.
    view->resizeColumnsToContents();
    // With nothing to list, the table is hidden and the dialog is only its label and button; the
    // height below drops from 360 to 120 in that case.
    view->setVisible(!differences.isEmpty());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so pressing it ends the dialog through reject().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summaryLabel);
    // Stretch factor 1 gives the table all of the extra height.
    layout->addWidget(view, 1);
    layout->addWidget(buttons);
    resize(640, differences.isEmpty() ? 120 : 360);
}

} // namespace aviary
