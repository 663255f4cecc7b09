#include "ConfiguratorHost.h"

#include "DataDir.h"
#include "MainFormHost.h"


namespace aviary {

namespace {
ConfiguratorHost *installedHost = nullptr;
} // namespace

QString ConfiguratorHost::dataDir() const
{
    return programDataDir();
}

ConfiguratorHost &ConfiguratorHost::current()
{
    return installedHost ? *installedHost : MainFormHost::instance();
}

void ConfiguratorHost::install(ConfiguratorHost *host) { installedHost = host; }

} // namespace aviary
