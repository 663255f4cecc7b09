// aviary-page-shots DIR [LANGUAGE]: every page of every model (PageWalk.h)
// rendered with QWidget::grab to DIR/<model>-<page>.png, for review. Run it
// through scripts/page-shots, which gives it the 1366×768 screen of the page
// test.
#include "IsolatedSettings.h"
#include "PageWalk.h"
#include "RecordingModalUi.h"
#include "Settings.h"
#include "MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QRegularExpression>
#include <QWidget>

#include <cstdio>

namespace {

QString fileNameOf(const aviary::test::ShownPage &shown)
{
    // Letters without their marks ("Įėjimai" becomes "iejimai").
    QString name = (shown.model + QLatin1Char('-') + shown.title).normalized(QString::NormalizationForm_KD);
    name.remove(QRegularExpression(QStringLiteral("\\p{Mn}")));
    name = name.toLower().replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    while (name.endsWith(QLatin1Char('-')))
        name.chop(1);
    return name + QStringLiteral(".png");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: aviary-page-shots DIR [LANGUAGE]\n");
        return 2;
    }
    QDir out(args.at(1));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(out.path()));
        return 1;
    }
    aviary::test::IsolatedSettings settings; // the first start, whatever the user's settings say
    aviary::test::RecordingModalUi ui;
    if (args.size() == 3)
        aviary::test::IsolatedSettings::setValue(QSettings::UserScope, aviary::setting::Language, args.at(2));
    aviary::test::useDataBesideTheTests();
    aviary::test::registerEveryModel();

    aviary::MainWindow main;
    int written = 0;
    bool failed = false;
    aviary::test::walkPages(main, [&](const aviary::test::ShownPage &shown) {
        const QString path = out.filePath(fileNameOf(shown));
        if (shown.picture->grab().save(path)) {
            std::printf("%s\n", qPrintable(path));
            ++written;
        } else {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            failed = true;
        }
    });
    std::printf("%d pictures in %s\n", written, qPrintable(out.path()));
    return failed ? 1 : 0;
}
