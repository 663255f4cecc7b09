// Aviary: the configuration program.
#include "FirstPaintProbe.h"
#include "ProgramEnvironment.h"
#include "TMainForm.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QIcon>
#include <QStyle>

namespace aviary {
void registerConfigurators(); // generated: one call per model library
}

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    aviary::prepareProgramEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Aviary"));
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    QApplication::setApplicationVersion(QStringLiteral("110509"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("preferences-system"),
                                                 app.style()->standardIcon(QStyle::SP_ComputerIcon)));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configuration of Norvane alarm communicators and panels."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Use <path> as the serial port for this run (not stored); a serial server "
                                                 "on the network is tcp://HOST:PORT or rfc2217://HOST:PORT."),
                                  QStringLiteral("path"));
    parser.addOption(port);
    QCommandLineOption firstPaint(QStringLiteral("quit-after-first-paint"),
                                  QStringLiteral("Print the time to the main window's first paint and quit."));
    firstPaint.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(firstPaint);
    parser.process(app);

    aviary::registerConfigurators();

    aviary::TMainForm window;
    if (parser.isSet(port))
        window.setPortOverride(parser.value(port));
    if (parser.isSet(firstPaint))
        new aviary::FirstPaintProbe(&window, sinceStart); // owned by the window
    window.show();
    return app.exec();
}
