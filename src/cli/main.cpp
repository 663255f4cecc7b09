// aviary-cli: the configuration core without windows.
#include "CliCommand.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("aviary-cli"));
    QCoreApplication::setOrganizationName(QStringLiteral("Norvane"));
    return aviary::cli::runCli(QCoreApplication::arguments().mid(1));
}
