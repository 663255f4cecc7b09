// Aviary: the configuration program.
#include "FirstPaintProbe.h"
#include "ProgramEnvironment.h"
#include "MainWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QIcon>
#include <QStyle>

#include <cstring>

namespace aviary {
void registerConfigurators(); // generated: one call per model library
}

namespace {

const QString kVersion = QStringLiteral("110509");

struct Options
{
    // Takes a value named path; when it is given, main passes it to MainWindow::setPortOverride
    // after the window is built.
    QCommandLineOption port{QStringLiteral("port"), QStringLiteral("Use <path> as the serial port for this run (not stored); a serial server "
                                           "on the network is tcp://HOST:PORT or rfc2217://HOST:PORT."),
                            QStringLiteral("path")};
    QCommandLineOption firstPaint{QStringLiteral("quit-after-first-paint"),
                                  QStringLiteral("Print the time to the main window's first paint and quit.")};

    explicit Options(QCommandLineParser &parser)
    {
        parser.setApplicationDescription(QStringLiteral("Configuration of Norvane alarm communicators and panels."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(port);
        // Left out of the --help text, yet parsed like any other option.
        firstPaint.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(firstPaint);
    }
};

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Aviary"));
    QCoreApplication::setOrganizationName(QStringLiteral("Norvane"));
    QCoreApplication::setApplicationVersion(kVersion);
}

// --help and --version are answered on the terminal: they need no window
// system, and must work where there is none (a server, a build machine).
bool asksOnlyForText(int argc, char **argv)
{
    // Arguments are compared whole and at any position, so 'aviary --port X --version' still takes
    // the text path, while a joined form such as '--help=x' does not match.
    for (int i = 1; i < argc; ++i)
        for (const char *option : {"-h", "-?", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (asksOnlyForText(argc, argv)) {
        QCoreApplication app(argc, argv);
        nameApplication();
        QCommandLineParser parser;
        // The same Options are registered here, so --help lists the options a normal run accepts.
        const Options options(parser);
        parser.process(app); // prints the text and ends the program
        return 0;
    }

    // Started before the window system is set up, so the time FirstPaintProbe prints includes
    // building the QApplication and the main window.
    QElapsedTimer sinceStart;
    sinceStart.start();
    aviary::prepareProgramEnvironment();
    QApplication app(argc, argv);
    nameApplication();
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("preferences-system"),
                                                 app.style()->standardIcon(QStyle::SP_ComputerIcon)));

    QCommandLineParser parser;
    const Options options(parser);
    // On an unknown option or a missing value, process() prints the error and exits before any
    // window is made.
    parser.process(app);

    aviary::registerConfigurators();

    aviary::MainWindow window;
    if (parser.isSet(options.port))
        window.setPortOverride(parser.value(options.port));
    if (parser.isSet(options.firstPaint))
        new aviary::FirstPaintProbe(&window, sinceStart); // owned by the window
    window.show();
    return app.exec();
}
