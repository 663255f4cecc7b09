#pragma once
// ConfigJson's fast path: JSON as ConfigJson writes it, and JSON like it,
// read in one pass over the text without QJsonDocument. Within aviary_image
// only.
#include "Layout.h"

#include <QByteArray>
#include <optional>

namespace aviary::configjson {

// The value the JSON gives over start (the form defaults when it is null), or
// nullopt where the text is anything else, gives a key twice or holds
// anything the conversion refuses: it is then for QJsonDocument to read.
std::optional<ConfigValue> readPlainJson(const Layout &layout, const QByteArray &json, const ConfigValue *start);

} // namespace aviary::configjson
