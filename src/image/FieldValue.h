#pragma once
// What a window control or table cell holds: a check state, an item index
// or integer, or a text.
#include <QString>
#include <variant>

namespace aviary {

enum class ValueKind {
    Check,   // bool: check box, Boolean column
    Index,   // int: combo box item index, -1 for none
    Integer, // int: integer table column
    Text,    // QString: edit box text, string column
};

using FieldValue = std::variant<bool, int, QString>;

inline bool holdsKind(const FieldValue &v, ValueKind kind)
{
    switch (kind) {
    case ValueKind::Check: return std::holds_alternative<bool>(v);
    case ValueKind::Index:
    case ValueKind::Integer: return std::holds_alternative<int>(v);
    case ValueKind::Text: return std::holds_alternative<QString>(v);
    }
    return false;
}

QString toDisplayString(const FieldValue &v);

} // namespace aviary
