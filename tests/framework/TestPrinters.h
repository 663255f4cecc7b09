#pragma once
// Readable failure output for the values configurator tests compare.
#include "ConfigValue.h"

#include <QString>
#include <QVariant>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QVariant &v, std::ostream *os) { *os << "QVariant(" << v.toString().toStdString() << ')'; }
QT_END_NAMESPACE

namespace aviary {
inline void PrintTo(const ConfigValue &v, std::ostream *os) { *os << '\n' << v.dump().toStdString(); }
} // namespace aviary
