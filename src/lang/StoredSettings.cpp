/*
 * Reads and writes named string values in the user's settings store, falling back to the
 * system-wide store for values the user has not set. Each call opens its own QSettings, so nothing
 * is kept between calls.
 */
#include "StoredSettings.h"

#include <QSettings>

namespace aviary::StoredSettings {

namespace {

const QString kOrganisation = QStringLiteral("Norvane");
const QString kApplication = QStringLiteral("Configuration");
const QString kGroup = QStringLiteral("1.0");

QString valueIn(QSettings::Scope scope, const QString &name)
{
    QSettings settings(scope, kOrganisation, kApplication);
    // Keeps each lookup in one scope, so read alone decides when the system-wide value is used.
    settings.setFallbacksEnabled(false);
    settings.beginGroup(kGroup);
    return settings.value(name).toString();
}

} // namespace

QString read(const QString &name)
{
    QString value = valueIn(QSettings::UserScope, name);
    if (value.isEmpty()) {
        value = valueIn(QSettings::SystemScope, name);
        write(name, value);
    }
    return value;
}

void write(const QString &name, const QString &value)
{
    QSettings settings(QSettings::UserScope, kOrganisation, kApplication);
    settings.setFallbacksEnabled(false);
    settings.beginGroup(kGroup);
    settings.setValue(name, value);
    settings.endGroup();
    // Written out at once, so the next read, which opens a fresh QSettings, finds the value.
    settings.sync();
}

} // namespace aviary::StoredSettings
