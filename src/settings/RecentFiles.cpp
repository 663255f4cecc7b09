#include "RecentFiles.h"

#include "Settings.h"

#include <QFileInfo>

namespace aviary {

namespace {

QString normalised(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

QStringList RecentFiles::list()
{
    QStringList files = ReadSettingList(setting::RecentFiles);
    // A list written by hand or by another version may hold more or repeat one.
    files.removeAll(QString());
    files.removeDuplicates();
    return files.mid(0, kMaximum);
}

void RecentFiles::add(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString file = normalised(path);
    QStringList files = list();
    files.removeAll(file);
    files.prepend(file);
    WriteSettingList(setting::RecentFiles, files.mid(0, kMaximum));
}

void RecentFiles::remove(const QString &path)
{
    QStringList files = list();
    if (files.removeAll(normalised(path)) > 0)
        WriteSettingList(setting::RecentFiles, files);
}

} // namespace aviary
