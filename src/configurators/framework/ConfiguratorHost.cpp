/*
 * Default bodies of the host's overridable services, plus the choice of host in use: a file-local
 * pointer set by install() is what current() returns, falling back to the main window's host while
 * it is null.
 */
#include "ConfiguratorHost.h"

#include "DataDir.h"
#include "MainWindowHost.h"
#include "MsClock.h"
#include "UiHandOver.h"
#include "WidgetWindow.h"

#include <QCoreApplication>

namespace aviary {

namespace {
ConfiguratorHost *installedHost = nullptr;
} // namespace

QString ConfiguratorHost::dataDir() const
{
    return programDataDir();
}

void ConfiguratorHost::runOnUiThread(const std::function<void()> &f)
{
    aviary::runOnUiThread(QCoreApplication::instance(), f);
}

MsClock &ConfiguratorHost::clock() { return MsClock::system(); }

void ConfiguratorHost::translateWindow(QWidget *window, const QString &fileName)
{
    // Each problem the translation reports becomes its own line, through this host's own
    // addLogLine.
    for (const QString &problem : translateWidget(window, fileName).problems)
        addLogLine(problem);
}

ConfiguratorHost &ConfiguratorHost::current()
{
    return installedHost ? *installedHost : MainWindowHost::instance();
}

void ConfiguratorHost::install(ConfiguratorHost *host) { installedHost = host; }

} // namespace aviary
