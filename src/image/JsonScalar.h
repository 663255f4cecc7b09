#pragma once
// What ConfigJson's writer and its two readers share: a JSON scalar as the
// conversion reads it, the field value it stands for, and its JSON text.
// Within aviary_image only.
#include "FieldDescriptor.h"

#include <QByteArray>
#include <QJsonValue>
#include <optional>

namespace aviary::configjson {

// JSON text of one scalar, as QJsonDocument writes it.
QByteArray scalarText(const QJsonValue &v);

// A JSON value as the conversion reads it: its type and, for a scalar, its
// content. Both readers give one per field and cell.
struct Scalar {
    QJsonValue::Type type = QJsonValue::Undefined;
    bool boolean = false;
    double number = 0;
    QString text;

    static Scalar of(const QJsonValue &json)
    {
        Scalar s;
        s.type = json.type();
        s.boolean = json.toBool();
        s.number = json.toDouble();
        if (json.isString())
            s.text = json.toString();
        return s;
    }
};

// The value a JSON scalar gives a field or cell; nullopt, with why in error,
// where the field takes no such value.
std::optional<FieldValue> fromScalar(const FieldDescriptor &spec, const Scalar &json, QString *error);

} // namespace aviary::configjson
