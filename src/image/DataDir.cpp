#include "DataDir.h"

#include <QCoreApplication>

namespace aviary {

QString programDataDir()
{
    const QByteArray dir = qgetenv("AVIARY_DATA_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(dir);
}

} // namespace aviary
