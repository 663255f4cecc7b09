#pragma once
// What differs between two configurations of one model, field by field and
// cell by cell, named as the installer knows them (caption, table row and
// column), never by image offset. The compare dialog, the verify after a
// write and `aviary-cli diff` all take their list from here.
#include "Layout.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QVector>

namespace aviary {

struct ConfigDifference {
    QString key;     // "accountNumber", "inputs[2].alarmCode" (rows from 0)
    QString table;   // a cell's table key ("inputs"); empty for a field
    int row = -1;    // a cell's row from 0
    QString control; // the field's window control or the cell's column ("Edit2", "Alarm_Code")
    QString caption; // the field's or column's caption without its colon; the key when it has none
    QString page;    // the page that shows it, where a window knows it; empty otherwise
    QJsonValue a, b; // the two values as the JSON form writes them

    // "Account Number", "inputs row 3: Alarm Code" (rows from 1).
    QString where() const;
    // A value as a person reads it: texts as they are, "checked"/"unchecked",
    // item texts, "(none)" for no item, "(empty)" for an empty text.
    static QString valueText(const QJsonValue &value);
};

// Every stored field and cell whose value in a differs from that in b, in
// layout order (fields, then tables row by row). Both values go through the
// model's rules first, and what a value lacks takes the form default, so
// values that store the same image compare equal.
QVector<ConfigDifference> configDifferences(const Layout &layout, const ConfigValue &a, const ConfigValue &b);

// The same for two plain images, as the window would show them.
QVector<ConfigDifference> imageDifferences(const Layout &layout, const QByteArray &a, const QByteArray &b);

// The list as JSON: {"model", "differences": [{key, caption, [table, row], a, b}]}.
QByteArray differencesJson(const Layout &layout, const QVector<ConfigDifference> &differences);

} // namespace aviary
