/*
 * Works out the folder holding the program's shipped data and the folder proposed for the user's
 * configuration files. dataDirBeside tries the program folder, then the installed folder reached
 * relative to it, each recognised by its imagekeys.ini. programDataDir and programDataIsInstalled
 * put the AVIARY_DATA_DIR variable ahead of that search. userConfigDirFor then picks a writable
 * folder based on the result.
 */
#include "DataDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef AVIARY_INSTALLED_DATA_DIR
#define AVIARY_INSTALLED_DATA_DIR "../share/aviary"
#endif

namespace aviary {

namespace {

bool holdsData(const QString &dir)
{
    // A folder counts as a data folder only when it holds imagekeys.ini; no other shipped file is
    // checked.
    return QFileInfo::exists(QDir(dir).filePath(QStringLiteral("imagekeys.ini")));
}

bool writableFolder(const QString &dir)
{
    // mkpath creates missing parents and also succeeds when the folder already exists, so an
    // existing read-only folder is turned away only by the isWritable test.
    return QDir().mkpath(dir) && QFileInfo(dir).isWritable();
}

} // namespace

QString dataDirBeside(const QString &programDir, bool *installed)
{
    if (installed)
        *installed = false;
    if (holdsData(programDir))
        return programDir;
    // Relative to the bin folder, so an installation can move as a whole.
    const QString shared = QDir::cleanPath(QDir(programDir).filePath(QStringLiteral(AVIARY_INSTALLED_DATA_DIR)));
    if (!holdsData(shared))
        return programDir;
    if (installed)
        *installed = true;
    return shared;
}

QString programDataDir()
{
    const QByteArray dir = qgetenv("AVIARY_DATA_DIR");
    return dir.isEmpty() ? dataDirBeside(QCoreApplication::applicationDirPath()) : QString::fromLocal8Bit(dir);
}

bool programDataIsInstalled()
{
    bool installed = false;
    // With the variable set, the data is never reported as installed, so MyConfig beside an
    // overridden folder may still be proposed.
    if (qEnvironmentVariableIsEmpty("AVIARY_DATA_DIR"))
        dataDirBeside(QCoreApplication::applicationDirPath(), &installed);
    return installed;
}

QString userConfigDirFor(const QString &dataDir, bool installed)
{
    const QString beside = QDir(dataDir).filePath(QStringLiteral("MyConfig"));
    // An installed data folder is passed over even when it could be written.
    if (!installed && writableFolder(beside))
        return beside;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty()) {
        const QString own = QDir(documents).filePath(QStringLiteral("Aviary/MyConfig"));
        if (writableFolder(own))
            return own;
    }
    // The home folder is returned without being checked or created.
    return QDir::homePath();
}

QString userConfigDir()
{
    return userConfigDirFor(programDataDir(), programDataIsInstalled());
}

} // namespace aviary
