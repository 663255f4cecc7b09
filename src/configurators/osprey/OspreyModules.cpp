/*
 * Maps the Osprey bus-module table to and from the zone bindings stored in the panel image. Each
 * walk (input list, list position, (module, input) pair, zone text) is written once as a template
 * over a row source. RowsOfTable (a vector of table rows) and ValueModules (cells of a
 * ConfigValue, read in place) both supply size, id, serial, hardware and inputs, so either source
 * gives the same numbering. The image side reads four serial bytes per module row and takes
 * hardware, inputs and outputs from the first byte. setModuleSerial and assignZoneModule keep zone
 * texts matching the list built from those rows.
 */
#include "OspreyModules.h"

#include "Codec.h"
#include "OspreyLayout.h"
#include "ProgramText.h"

#include <algorithm>

namespace aviary::osprey {

namespace {

const ProgramText kInputUsed("ZoneInputAlreadyUsed", "%1 Input Already Used On Zn%2");
// Filled by unknownModuleNotes with the zone number, the raw module byte and the raw input byte,
// in that order.
const ProgramText kUnknownModule("ZoneUnknownModule", "Zn%1: module %2 input %3 is not a module of this panel; "
                                                      "the zone shows N/A and is written as no module");

// A missing cell, or a cell holding anything but text, reads as empty text.
QString textOf(const TableRow &row, const QString &column)
{
    const FieldValue v = row.value(column);
    const QString *s = std::get_if<QString>(&v);
    return s ? *s : QString();
}

// Module_Zn is a decimal text; anything else counts as no inputs.
int inputsIn(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    // Example: "8" gives 8, while "", "x", "0" and "-3" give 0, so such a row adds no list
    // entries.
    return ok && n > 0 ? n : 0;
}

// The bus-module rows as the walks read them, from table rows or from a
// configuration value; rows past the table's 16 are not walked.
struct RowsOfTable {
    // Refers to the caller's vector, so it is only valid inside the call that builds it.
    const QVector<TableRow> &rows;

    int size() const { return qMin(int(rows.size()), kModuleRows); }
    int id(int m) const
    {
        const FieldValue v = rows[m].value(kModuleId);
        const int *i = std::get_if<int>(&v);
        return i ? *i : -1;
    }
    QString serial(int m) const { return textOf(rows[m], kModuleSerial); }
    QString hardware(int m) const { return textOf(rows[m], kModuleHardware); }
    int inputs(int m) const { return inputsIn(textOf(rows[m], kModuleInputs)); }
};

template <typename Rows>
QStringList inputListOf(const Rows &rows)
{
    QStringList list{kNoModule};
    for (int m = 0; m < rows.size(); ++m) {
        const int inputs = rows.inputs(m);
        if (inputs == 0)
            continue;
        // With panel row 0 at 6 inputs and a row 1 expansion at 8, the list is N/A, then the
        // panel's entries at positions 1..6, then row 1's entries at 7..14.
        const QString prefix = rows.serial(m) + QStringLiteral(" ,") + rows.hardware(m) + QStringLiteral(" ,Zn-");
        for (int k = 1; k <= inputs; ++k)
            list << prefix + QString::number(k);
    }
    return list;
}

template <typename Rows>
int indexOf(const Rows &rows, int module, int input)
{
    if (module == 0)
        return 0;
    int sum = 0;
    for (int m = 0; m < rows.size(); ++m) {
        // Module numbers are row ids plus one, so module 2 finds the row with id 1. With the rows
        // above, module 2 input 3 gives 6 + 3 = 9, which is row 1's Zn-3. The input is not checked
        // against that row's count.
        if (rows.id(m) == module - 1)
            return sum + input;
        sum += rows.inputs(m);
    }
    // No row has that id, so the result is the total of all inputs.
    return sum;
}

template <typename Rows>
std::pair<uint8_t, uint8_t> moduleInputOf(const Rows &rows, int position)
{
    if (position <= 0)
        return {0, 0};
    int count = 0;
    for (int m = 0; m < rows.size(); ++m) {
        const int inputs = rows.inputs(m);
        // Inverse of indexOf. Position 9 passes row 0 (9 > 6, count becomes 6) and stops at row 1
        // (9 <= 14), giving (1 + 1, 9 - 6) = (2, 3). A row with no inputs never stops the walk,
        // because position already exceeds count.
        if (position <= count + inputs)
            return {uint8_t(rows.id(m) + 1), uint8_t(position - count)};
        count += inputs;
    }
    // Reached by positions past the total input count.
    return {0, 0};
}

template <typename Rows>
QString zoneTextOf(const Rows &rows, const QStringList &list, int module, int input, bool *unknownModule)
{
    bool known = module == 0;
    for (int m = 0; m < rows.size() && !known; ++m)
        known = rows.id(m) == module - 1;
    if (unknownModule)
        *unknownModule = !known;
    // Without a row of that number the walk would name the list's last
    // entry, an input the zone was never bound to.
    if (!known)
        return kNoModule;
    const int index = indexOf(rows, module, input);
    // Also guards against a list built from rows other than those walked, and against an input
    // beyond the module's count.
    return index >= 0 && index < list.size() ? list[index] : kNoModule;
}

// What the image says of bus-module row m (1 .. 15), through set(m, key, value).
template <typename Set>
void readModuleRow(const QByteArray &image, int m, const Set &set)
{
    // Row m's four serial bytes. Row 15 ends at byte 8258, and no size check is made, so the image
    // must reach that far.
    const int at = kModuleSerialOffset + kModuleSerialSize * m;
    // Room for eight hex digits plus one byte; only the first eight characters become the serial
    // text.
    QByteArray hex(2 * kModuleSerialSize + 1, '\0');
    BytesToHex(reinterpret_cast<const uint8_t *>(image.constData() + at), hex.data(), kModuleSerialSize);
    const ModuleType type = moduleTypeFor(uint8_t(image[at]));
    set(m, kModuleSerial, QString::fromLatin1(hex.constData(), 2 * kModuleSerialSize));
    set(m, kModuleHardware, type.hardware);
    set(m, kModuleInputs, QString::number(type.inputs));
    // Keypad types carry no output count, so their row keeps whatever PGM count it had.
    if (type.outputs)
        set(m, kModuleOutputs, QString::number(*type.outputs));
}

// The type code (first serial byte) of each known module.
const struct {
    uint8_t code;
    const char *hardware;
    int inputs;
    std::optional<int> outputs;
} kModuleTypes[] = {
    {0x11, "Keypad Alder", 1, std::nullopt},
    {0x12, "Keypad Birch(H)", 1, std::nullopt},
    {0x13, "Keypad Cedar", 1, std::nullopt},
    {0x34, "Elm 8-Zone Expansion", 8, 1},
    {0x3B, "Fir Wireless Expansion", 32, 16},
    {0x94, "Gorse", 0, 4},
};

} // namespace

ModuleType moduleTypeFor(uint8_t typeCode)
{
    for (const auto &type : kModuleTypes)
        if (type.code == typeCode)
            return {QString::fromLatin1(type.hardware), type.inputs, type.outputs};
    // The third member is an optional holding 0, not nullopt, so an unknown code writes outputs
    // "0" rather than keeping the old count.
    return {QString(), 0, 0};
}

void readModuleRows(const QByteArray &image, QVector<TableRow> &modules)
{
    // Grows a short table to 16 rows but never shrinks a longer one; rows past 16 are left
    // untouched.
    if (modules.size() < kModuleRows)
        modules.resize(kModuleRows);
    // Only the panel's counts are set for row 0; its serial and hardware keep their values.
    modules[0].insert(kModuleInputs, QString::number(kPanelInputs));
    modules[0].insert(kModuleOutputs, QString::number(kPanelOutputs));
    for (int m = 1; m < kModuleRows; ++m)
        readModuleRow(image, m, [&modules](int row, const QString &key, const QString &text) {
            modules[row].insert(key, text);
        });
}

void readModuleRows(const QByteArray &image, ConfigValue &value)
{
    const int table = value.shape() ? value.shape()->tableIndex(kModules) : -1;
    // If the table is missing from the shape, or has too few rows, the rows are copied out, filled
    // by the vector overload (which grows them) and stored back. Otherwise cells are written in
    // place.
    if (table < 0 || value.rowCountAt(table) < kModuleRows) {
        QVector<TableRow> modules = value.rows(kModules);
        readModuleRows(image, modules);
        value.setRows(kModules, modules);
        return;
    }
    const auto set = [&value, table](int row, const QString &key, const QString &text) {
        // A column the shape lacks is written by key through setCell instead.
        if (const int column = value.shape()->columnIndex(table, key); column >= 0)
            value.setCellAt(table, row, column, text);
        else
            value.setCell(kModules, row, key, text);
    };
    set(0, kModuleInputs, QString::number(kPanelInputs));
    set(0, kModuleOutputs, QString::number(kPanelOutputs));
    for (int m = 1; m < kModuleRows; ++m)
        readModuleRow(image, m, set);
}

QStringList moduleInputList(const QVector<TableRow> &modules) { return inputListOf(RowsOfTable{modules}); }

QString widestModuleInput()
{
    QString widest;
    for (const auto &type : kModuleTypes) {
        // A type without inputs still counts one, so its name is measured with a Zn- suffix. Width
        // is compared in characters, and the first of equally long entries wins.
        const QString entry = QString(2 * kModuleSerialSize, u'D') + QStringLiteral(" ,")
                              + QString::fromLatin1(type.hardware) + QStringLiteral(" ,Zn-")
                              + QString::number(std::max(type.inputs, 1));
        if (entry.size() > widest.size())
            widest = entry;
    }
    return widest;
}

int ModuleInputToIndex(const QVector<TableRow> &modules, int module, int input)
{
    return indexOf(RowsOfTable{modules}, module, input);
}

std::pair<uint8_t, uint8_t> IndexToModuleInput(const QVector<TableRow> &modules, int position)
{
    return moduleInputOf(RowsOfTable{modules}, position);
}

int modulePosition(const QStringList &list, const QString &text)
{
    // The first match wins, so two entries differing only in case resolve to the earlier one.
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString zoneModuleText(const QVector<TableRow> &modules, const QStringList &list, int module, int input,
                       bool *unknownModule)
{
    return zoneTextOf(RowsOfTable{modules}, list, module, input, unknownModule);
}

// Keeps a reference to value, so value must outlive this object.
ValueModules::ValueModules(const ConfigValue &value) : value_(value)
{
    const ConfigValue::Shape *shape = value.shape();
    // A table or column missing from the shape stays -1. The accessors then yield empty text, id
    // -1 or 0 inputs, as RowsOfTable does for missing cells.
    table_ = shape ? shape->tableIndex(kModules) : -1;
    if (table_ < 0)
        return;
    idColumn_ = shape->columnIndex(table_, kModuleId);
    serialColumn_ = shape->columnIndex(table_, kModuleSerial);
    hardwareColumn_ = shape->columnIndex(table_, kModuleHardware);
    inputsColumn_ = shape->columnIndex(table_, kModuleInputs);
}

QStringList ValueModules::inputList() const { return inputListOf(*this); }

std::pair<uint8_t, uint8_t> ValueModules::moduleInput(int position) const { return moduleInputOf(*this, position); }

QString ValueModules::zoneText(const QStringList &list, int module, int input) const
{
    return zoneTextOf(*this, list, module, input, nullptr);
}

int ValueModules::size() const { return table_ < 0 ? 0 : qMin(value_.rowCountAt(table_), kModuleRows); }

int ValueModules::id(int m) const
{
    const FieldValue *v = idColumn_ < 0 ? nullptr : value_.cellAt(table_, m, idColumn_);
    const int *i = v ? std::get_if<int>(v) : nullptr;
    return i ? *i : -1;
}

QString ValueModules::serial(int m) const { return text(m, serialColumn_); }
QString ValueModules::hardware(int m) const { return text(m, hardwareColumn_); }
int ValueModules::inputs(int m) const { return inputsIn(text(m, inputsColumn_)); }

QString ValueModules::text(int m, int column) const
{
    const FieldValue *v = column < 0 ? nullptr : value_.cellAt(table_, m, column);
    const QString *s = v ? std::get_if<QString>(v) : nullptr;
    return s ? *s : QString();
}

QStringList unknownModuleNotes(const QByteArray &image)
{
    QStringList notes;
    // The bound guards the input byte, which lies after the module byte, so a short image yields
    // notes only for the zones it fully holds.
    for (int i = 0; i < kZoneRows && kZoneInputOffset + i < image.size(); ++i) {
        const int module = uint8_t(image[kZoneModuleOffset + i]);
        // Module 0 means none, and 1 .. 16 map to row ids 0 .. 15, so only numbers above 16 are
        // noted. An in-range number with no matching row is not reported here.
        if (module > kModuleRows)
            notes << kUnknownModule.text()
                         .arg(i + 1)
                         .arg(module)
                         .arg(uint8_t(image[kZoneInputOffset + i]));
    }
    return notes;
}

void setModuleSerial(QVector<TableRow> &modules, QVector<TableRow> &zones, int moduleRow, const QString &serial)
{
    if (moduleRow < 0 || moduleRow >= modules.size())
        return;
    const QStringList before = moduleInputList(modules);
    modules[moduleRow].insert(kModuleSerial, serial);
    // Only the serial text changes, so both lists have the same length and order, and a position
    // in before is valid in after. Example: a zone reading "<old> ,Keypad Alder ,Zn-1" at position
    // 7 takes the new entry at 7.
    const QStringList after = moduleInputList(modules);
    for (TableRow &zone : zones) {
        const int position = modulePosition(before, textOf(zone, kZoneModule));
        // "N/A" (position 0) and texts missing from the list (-1) are left alone. A
        // case-insensitive match is replaced with the list's own spelling.
        if (position > 0 && before[position] != after[position])
            zone.insert(kZoneModule, after[position]);
    }
}

ZoneAssignment assignZoneModule(const QVector<TableRow> &zones, int zoneRow, const QString &text)
{
    // An out-of-range zoneRow gives an empty old text, which is what a refusal returns.
    const QString old = zoneRow >= 0 && zoneRow < zones.size() ? textOf(zones[zoneRow], kZoneModule) : QString();
    if (text == kNoModule)
        return {true, text, {}};
    for (const TableRow &zone : zones) {
        if (textOf(zone, kZoneModule).compare(text, Qt::CaseInsensitive) != 0)
            continue;
        const FieldValue id = zone.value(kZoneId);
        const int *n = std::get_if<int>(&id);
        // The message names the first matching zone's id, or 0 when that id is not an int.
        return {false, old, kInputUsed.arg(text).arg(n ? *n : 0)};
    }
    return {true, text, {}};
}

} // namespace aviary::osprey
