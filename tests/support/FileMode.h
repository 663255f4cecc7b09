#pragma once
// A file's mode as owner, group and others see it (Qt also reports what the
// current user may do, which mirrors one of them).
#include <QFile>
#include <QString>

inline QFileDevice::Permissions fileMode(const QString &path)
{
    return QFile::permissions(path)
           & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}
