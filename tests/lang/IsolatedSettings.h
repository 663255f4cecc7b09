#pragma once
// Points every QSettings store of the process (user and system scope) at a
// fresh temporary folder for the life of the object, so tests never see or
// touch the real settings.
#include <QSettings>
#include <QTemporaryDir>

namespace aviary::test {

class IsolatedSettings
{
public:
    IsolatedSettings()
    {
        for (auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope, dir_.filePath(QStringLiteral("user")));
            QSettings::setPath(format, QSettings::SystemScope, dir_.filePath(QStringLiteral("system")));
        }
    }

    // Writes a value where an administrator would put the defaults.
    static void setSystemValue(const QString &name, const QString &value)
    {
        QSettings system(QSettings::SystemScope, QStringLiteral("Norvane"), QStringLiteral("Configuration"));
        system.setValue(QStringLiteral("1.0/") + name, value);
    }
    static void setUserValue(const QString &name, const QString &value)
    {
        QSettings user(QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Configuration"));
        user.setValue(QStringLiteral("1.0/") + name, value);
    }
    static QVariant userValue(const QString &name)
    {
        QSettings user(QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Configuration"));
        return user.value(QStringLiteral("1.0/") + name);
    }

private:
    QTemporaryDir dir_;
};

} // namespace aviary::test
