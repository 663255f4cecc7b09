#pragma once
// Osprey bus modules as functions of the table rows: what a serial number's
// type code says about a module, the list of module inputs a zone is bound
// to, the two conversions between a list position and (module, input), and
// the rule that no input serves two zones. No widgets here.
#include "ConfigValue.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>

namespace aviary::osprey {

// Row 0 of the bus-module table is the panel itself.
inline constexpr int kPanelInputs = 6;
inline constexpr int kPanelOutputs = 6;
inline const QString kNoModule = QStringLiteral("N/A");

struct ModuleType {
    QString hardware;
    int inputs = 0;
    std::optional<int> outputs; // none: the row keeps the PGM count it had (keypads)
};

// The type-code table; an unknown code gives an empty name and no inputs or outputs.
ModuleType moduleTypeFor(uint8_t typeCode);

// Fills the bus-module rows from the image: row 0 is the panel (its serial
// number and hardware name are not the image's and stay as they are), rows
// 1 .. 15 take their serial number's hardware, inputs and outputs.
void readModuleRows(const QByteArray &image, QVector<TableRow> &modules);
void readModuleRows(const QByteArray &image, ConfigValue &value);

// "N/A", then for every row in order one entry per input:
// "<serial> ,<hardware> ,Zn-<input>".
QStringList moduleInputList(const QVector<TableRow> &modules);

// About the widest entry that list can hold (a serial number of wide
// hexadecimal digits, the longest hardware name, its last input), for sizing
// what shows it.
QString widestModuleInput();

// The list position of (module number, input number); 0 for module 0. A
// module number that no row has gives the count of all inputs.
int ModuleInputToIndex(const QVector<TableRow> &modules, int module, int input);

// (module number, input number) of a list position; (0, 0) for "N/A", for a
// position past the list and for -1 (a text not in the list).
std::pair<uint8_t, uint8_t> IndexToModuleInput(const QVector<TableRow> &modules, int position);

// The position of a zone's module text in the list, compared without regard
// to case; -1 when it is not there.
int modulePosition(const QStringList &list, const QString &text);

// Zone i's text for its image bytes (module at 416 + i, input at 448 + i).
// A module number that no row has shows "N/A"; *unknownModule is set then.
QString zoneModuleText(const QVector<TableRow> &modules, const QStringList &list, int module, int input,
                       bool *unknownModule = nullptr);

// The bus-module table of a configuration value, walked where the value
// keeps it (the layout reads a value so), as the functions above walk the
// rows they are given.
class ValueModules
{
public:
    explicit ValueModules(const ConfigValue &value);

    QStringList inputList() const;
    std::pair<uint8_t, uint8_t> moduleInput(int position) const;
    QString zoneText(const QStringList &list, int module, int input) const;

    // Rows walked (at most 16), and of row m its number, serial number,
    // hardware name and count of inputs.
    int size() const;
    int id(int m) const;
    QString serial(int m) const;
    QString hardware(int m) const;
    int inputs(int m) const;

private:
    QString text(int m, int column) const;

    const ConfigValue &value_;
    int table_ = -1;
    int idColumn_ = -1;
    int serialColumn_ = -1;
    int hardwareColumn_ = -1;
    int inputsColumn_ = -1;
};

// Log lines for the zones of an image whose module number names no module.
QStringList unknownModuleNotes(const QByteArray &image);

// A serial number typed into bus-module row `moduleRow`: the zones bound to
// that module's inputs follow it to the entries with the new number, so the
// image keeps their (module, input) as the list held them before.
void setModuleSerial(QVector<TableRow> &modules, QVector<TableRow> &zones, int moduleRow, const QString &serial);

// Binding zone row `zoneRow` to the module text `text`: "N/A" is always
// accepted; a text that a zone already has (any case, this zone included)
// is refused with the message naming the first such zone, and the zone keeps
// its text.
struct ZoneAssignment {
    bool accepted = false;
    QString text;    // what the zone's module text becomes
    QString message; // the refusal, shown as a message box
};
ZoneAssignment assignZoneModule(const QVector<TableRow> &zones, int zoneRow, const QString &text);

} // namespace aviary::osprey
