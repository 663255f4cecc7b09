#pragma once
// A configuration as JSON: an object with "model", every field of the layout
// by its readable key, in layout order, and every table as an array of row
// objects. Check states are true/false, item indexes the item's text (null
// for none), items stored by their code the item's text (the code as a
// number when no item has it), integer columns numbers, everything else the
// text the window shows.
#include "Layout.h"

#include <QByteArray>
#include <QJsonValue>

namespace aviary {

class ConfigJson
{
public:
    // Indented JSON text, keys in layout order.
    static QByteArray toJson(const Layout &layout, const ConfigValue &value);

    // A value from JSON text. Fields, rows and cells that are missing take
    // their value in start (the form defaults when it is null). An item may
    // be given by its text (any case), its index or null (an item stored by
    // its code: its text or the code); a decimal field by a string or a
    // whole number. Errors
    // (bad JSON, unknown keys, wrong types, a "model" of another model) name
    // the key; the result is then not to be used. Limits are not checked
    // here: see Layout::validate.
    //
    // The JSON this class writes, and JSON like it, is read in one pass
    // over the text; anything else (other spellings of numbers and texts,
    // a key given twice, anything refused) is read through QJsonDocument
    // as fromJsonDocument does, which gives the same value and errors.
    static ConfigValue fromJson(const Layout &layout, const QByteArray &json, QVector<FieldError> *errors,
                                const ConfigValue *start = nullptr);
    // The same, always read through QJsonDocument.
    static ConfigValue fromJsonDocument(const Layout &layout, const QByteArray &json, QVector<FieldError> *errors,
                                        const ConfigValue *start = nullptr);

    // One field's or cell's value as it appears in the JSON.
    static QJsonValue toJsonValue(const FieldDescriptor &spec, const FieldValue &value);
};

} // namespace aviary
