#include "OspreyModules.h"

#include "Codec.h"
#include "OspreyLayout.h"
#include "ProgramText.h"

#include <algorithm>

namespace aviary::osprey {

namespace {

const ProgramText kInputUsed("ZoneInputAlreadyUsed", "%1 Input Already Used On Zn%2");
const ProgramText kUnknownModule("ZoneUnknownModule", "Zn%1: module %2 input %3 is not a module of this panel; "
                                                      "the zone shows N/A and is written as no module");

QString textOf(const TableRow &row, const QString &column)
{
    const FieldValue v = row.value(column);
    const QString *s = std::get_if<QString>(&v);
    return s ? *s : QString();
}

int idOf(const TableRow &row)
{
    const FieldValue v = row.value(kModuleId);
    const int *i = std::get_if<int>(&v);
    return i ? *i : -1;
}

// Module_Zn is a decimal text; anything else counts as no inputs.
int inputsOf(const TableRow &row)
{
    bool ok = false;
    const int n = textOf(row, kModuleInputs).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

int rowsWalked(const QVector<TableRow> &modules) { return qMin(int(modules.size()), kModuleRows); }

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
    return {QString(), 0, 0};
}

void readModuleRows(const QByteArray &image, QVector<TableRow> &modules)
{
    if (modules.size() < kModuleRows)
        modules.resize(kModuleRows);
    modules[0].insert(kModuleInputs, QString::number(kPanelInputs));
    modules[0].insert(kModuleOutputs, QString::number(kPanelOutputs));
    for (int m = 1; m < kModuleRows; ++m) {
        const int at = kModuleSerialOffset + kModuleSerialSize * m;
        QByteArray hex(2 * kModuleSerialSize + 1, '\0');
        BytesToHex(reinterpret_cast<const uint8_t *>(image.constData() + at), hex.data(), kModuleSerialSize);
        const ModuleType type = moduleTypeFor(uint8_t(image[at]));
        TableRow &row = modules[m];
        row.insert(kModuleSerial, QString::fromLatin1(hex.constData(), 2 * kModuleSerialSize));
        row.insert(kModuleHardware, type.hardware);
        row.insert(kModuleInputs, QString::number(type.inputs));
        if (type.outputs)
            row.insert(kModuleOutputs, QString::number(*type.outputs));
    }
}

QStringList moduleInputList(const QVector<TableRow> &modules)
{
    QStringList list{kNoModule};
    for (int m = 0; m < rowsWalked(modules); ++m) {
        const TableRow &row = modules[m];
        const QString prefix = textOf(row, kModuleSerial) + QStringLiteral(" ,") + textOf(row, kModuleHardware)
                               + QStringLiteral(" ,Zn-");
        for (int k = 1; k <= inputsOf(row); ++k)
            list << prefix + QString::number(k);
    }
    return list;
}

QString widestModuleInput()
{
    QString widest;
    for (const auto &type : kModuleTypes) {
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
    if (module == 0)
        return 0;
    int sum = 0;
    for (int m = 0; m < rowsWalked(modules); ++m) {
        if (idOf(modules[m]) == module - 1)
            return sum + input;
        sum += inputsOf(modules[m]);
    }
    return sum;
}

std::pair<uint8_t, uint8_t> IndexToModuleInput(const QVector<TableRow> &modules, int position)
{
    if (position <= 0)
        return {0, 0};
    int count = 0;
    for (int m = 0; m < rowsWalked(modules); ++m) {
        const int inputs = inputsOf(modules[m]);
        if (position <= count + inputs)
            return {uint8_t(idOf(modules[m]) + 1), uint8_t(position - count)};
        count += inputs;
    }
    return {0, 0};
}

int modulePosition(const QStringList &list, const QString &text)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString zoneModuleText(const QVector<TableRow> &modules, const QStringList &list, int module, int input,
                       bool *unknownModule)
{
    bool known = module == 0;
    for (int m = 0; m < rowsWalked(modules) && !known; ++m)
        known = idOf(modules[m]) == module - 1;
    if (unknownModule)
        *unknownModule = !known;
    // Without a row of that number the walk would name the list's last
    // entry, an input the zone was never bound to.
    if (!known)
        return kNoModule;
    const int index = ModuleInputToIndex(modules, module, input);
    return index >= 0 && index < list.size() ? list[index] : kNoModule;
}

QStringList unknownModuleNotes(const QByteArray &image)
{
    QStringList notes;
    for (int i = 0; i < kZoneRows && kZoneInputOffset + i < image.size(); ++i) {
        const int module = uint8_t(image[kZoneModuleOffset + i]);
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
    const QStringList after = moduleInputList(modules);
    for (TableRow &zone : zones) {
        const int position = modulePosition(before, textOf(zone, kZoneModule));
        if (position > 0 && before[position] != after[position])
            zone.insert(kZoneModule, after[position]);
    }
}

ZoneAssignment assignZoneModule(const QVector<TableRow> &zones, int zoneRow, const QString &text)
{
    const QString old = zoneRow >= 0 && zoneRow < zones.size() ? textOf(zones[zoneRow], kZoneModule) : QString();
    if (text == kNoModule)
        return {true, text, {}};
    for (const TableRow &zone : zones) {
        if (textOf(zone, kZoneModule).compare(text, Qt::CaseInsensitive) != 0)
            continue;
        const FieldValue id = zone.value(kZoneId);
        const int *n = std::get_if<int>(&id);
        return {false, old, kInputUsed.arg(text).arg(n ? *n : 0)};
    }
    return {true, text, {}};
}

} // namespace aviary::osprey
