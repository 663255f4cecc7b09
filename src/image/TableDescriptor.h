#pragma once
// A fixed-size table of a configuration (inputs, events, users ...): its
// columns and the rows a new window starts with. Row i of the table is
// record i of the image; the row count never changes.
#include "FieldDescriptor.h"

#include <QMap>
#include <QVector>

namespace aviary {

using TableRow = QMap<QString, FieldValue>; // column key -> cell

struct TableDescriptor {
    QString key;     // readable name ("inputs")
    QString control; // in-memory table name ("ClientDataSet1")
    int rowCount = 0;
    QVector<FieldDescriptor> columns;
    QVector<TableRow> defaultRows; // rowCount rows, every column set

    const FieldDescriptor *column(const QString &columnKey) const;
    const FieldDescriptor *columnByControl(const QString &fieldName) const;
};

} // namespace aviary
