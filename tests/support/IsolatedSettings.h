#pragma once
// Points QSettings' user and system scopes at a temporary folder for the
// lifetime of the object, so tests never touch the real settings.
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

namespace aviary::test {

class IsolatedSettings
{
public:
    IsolatedSettings()
    {
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope, userDir());
            QSettings::setPath(format, QSettings::SystemScope, systemDir());
        }
    }

    QString userDir() const { return dir_.filePath(QStringLiteral("user")); }
    QString systemDir() const { return dir_.filePath(QStringLiteral("system")); }

    // Direct access to one scope's store of the program's values.
    static void setValue(QSettings::Scope scope, const QString &name, const QString &value)
    {
        QSettings s(QSettings::NativeFormat, scope, QStringLiteral("Norvane"), QStringLiteral("Configuration"));
        s.setValue(QStringLiteral("1.0/") + name, value);
    }
    static QVariant value(QSettings::Scope scope, const QString &name)
    {
        QSettings s(QSettings::NativeFormat, scope, QStringLiteral("Norvane"), QStringLiteral("Configuration"));
        s.setFallbacksEnabled(false);
        return s.value(QStringLiteral("1.0/") + name);
    }

private:
    QTemporaryDir dir_;
};

} // namespace aviary::test
