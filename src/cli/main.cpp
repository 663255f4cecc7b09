// aviary-cli: the configuration core without windows.
#include "CliCommand.h"
#include "ProgramEnvironment.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    // The report lays out and prints text, which needs the GUI classes but no
    // display; every other command runs on the core alone.
    aviary::prepareProgramEnvironment();
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && std::strcmp(argv[1], "report") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("aviary-cli"));
    QCoreApplication::setOrganizationName(QStringLiteral("Norvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(AVIARY_VERSION));
    return aviary::cli::runCli(QCoreApplication::arguments().mid(1));
}
