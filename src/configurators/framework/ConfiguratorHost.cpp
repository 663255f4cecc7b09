#include "ConfiguratorHost.h"

#include "MainFormHost.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace aviary {

namespace {
ConfiguratorHost *installedHost = nullptr;
} // namespace

QString ConfiguratorHost::dataDir() const
{
    const QByteArray dir = qgetenv("AVIARY_DATA_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(dir);
}

ConfiguratorHost &ConfiguratorHost::current()
{
    return installedHost ? *installedHost : MainFormHost::instance();
}

void ConfiguratorHost::install(ConfiguratorHost *host) { installedHost = host; }

} // namespace aviary
