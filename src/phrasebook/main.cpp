// Phrasebook: the editor of Aviary's language files.
#include "ProgramEnvironment.h"
#include "QtModalUi.h"
#include "PhrasebookWindow.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    aviary::prepareProgramEnvironment();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    QApplication::setApplicationName(QStringLiteral("Phrasebook"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kalbos keitimas"));
    aviary::QtModalUi::install();

    aviary::PhrasebookWindow window;
    window.show();
    // A file named on the command line is opened at once.
    const QStringList args = QApplication::arguments();
    if (args.size() > 1) {
        const QString file = args.at(1);
        QTimer::singleShot(0, &window, [&window, file] { window.readTable(file); });
    }
    return app.exec();
}
