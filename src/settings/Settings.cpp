#include "Settings.h"

#include <QSettings>

namespace aviary {

namespace {

const QString kOrganisation = QStringLiteral("Norvane");
const QString kApplication = QStringLiteral("Configuration");
const QString kGroup = QStringLiteral("1.0");

QString readScope(QSettings::Scope scope, const QString &name)
{
    QSettings store(QSettings::NativeFormat, scope, kOrganisation, kApplication);
    // Only this scope: the system values are consulted explicitly below.
    store.setFallbacksEnabled(false);
    store.beginGroup(kGroup);
    return store.value(name).toString();
}

} // namespace

QString ReadSetting(const QString &name)
{
    QSettings user(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
    user.setFallbacksEnabled(false);
    user.beginGroup(kGroup);
    QString value = user.value(name).toString();
    if (value.isEmpty()) {
        value = readScope(QSettings::SystemScope, name);
        // Copied only when that changes the user's store: every write
        // replaces the whole file, and most values are read at start.
        if (!value.isEmpty() || !user.contains(name))
            user.setValue(name, value);
    }
    return value;
}

void WriteSetting(const QString &name, const QString &value)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
    store.beginGroup(kGroup);
    store.setValue(name, value);
    // A store that cannot be written keeps the value unwritten, silently.
}

namespace {

QVariant readUser(const QString &name)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
    store.setFallbacksEnabled(false);
    store.beginGroup(kGroup);
    return store.value(name);
}

void writeUser(const QString &name, const QVariant &value)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
    store.beginGroup(kGroup);
    store.setValue(name, value);
}

} // namespace

QStringList ReadSettingList(const QString &name) { return readUser(name).toStringList(); }

void WriteSettingList(const QString &name, const QStringList &values) { writeUser(name, values); }

QByteArray ReadSettingBytes(const QString &name) { return readUser(name).toByteArray(); }

void WriteSettingBytes(const QString &name, const QByteArray &value) { writeUser(name, value); }

} // namespace aviary
