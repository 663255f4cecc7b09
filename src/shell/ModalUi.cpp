/*
 * Supplies the ModalUi helpers that every implementation shares, and chooses which implementation
 * modalUi() hands out: the one given to setModalUi, else the one given to setDefaultModalUi, else
 * a headless fallback that writes to stderr. showDifferences, showWarning and showError all end in
 * the virtual message(), so whichever ModalUi is in use sees their caption, text and icon.
 */
#include "ModalUi.h"

#include "ProgramText.h"

#include <cstdio>

namespace aviary {

namespace {

const ProgramText kNoDifferences("NoDifferences", "No differences.");
const ProgramText kErrorCaption("ErrorCaption", "Error");
const ProgramText kWarningCaption("WarningCaption", "Warning");

// Used until a window system installs real dialogs: says what it was asked on
// stderr and takes the most cautious answer, so nothing ever blocks.
class HeadlessModalUi : public ModalUi
{
public:
    // Returns the first of Cancel, No, Abort, Ok, Yes that buttons contains, so
    // Save|Discard|Cancel gives Cancel and Yes|No gives No; when none of the five is offered, as
    // with Save|Discard, Ok is returned.
    int message(QWidget *, const QString &caption, const QString &text, Icon, int buttons) override
    {
        // The ": " appears only with a caption, so an empty caption prints the text alone.
        std::fprintf(stderr, "%s%s%s\n", qPrintable(caption), caption.isEmpty() ? "" : ": ", qPrintable(text));
        for (int b : {Cancel, No, Abort, Ok, Yes})
            if (buttons & b)
                return b;
        return Ok;
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    std::optional<QString> inputText(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
};

// Set by setModalUi and preferred over defaultUi; neither pointer is deleted here.
ModalUi *installed = nullptr;
ModalUi *defaultUi = nullptr;

} // namespace

// Builds one message box: a summary, if given, takes the place of the "No differences." line, then
// each difference adds a line such as "Rate: This window 9600, Device 19200". A summary also
// switches the icon from Information to Warning.
void ModalUi::showDifferences(QWidget *parent, const QString &caption, const QString &sideA, const QString &sideB,
                              const QVector<ConfigDifference> &differences, const QString &summary)
{
    QStringList lines;
    if (!summary.isEmpty())
        lines << summary;
    else if (differences.isEmpty())
        lines << kNoDifferences.text();
    for (const ConfigDifference &d : differences)
        lines << QStringLiteral("%1: %2 %3, %4 %5")
                     .arg(d.where(), sideA, ConfigDifference::valueText(d.a), sideB, ConfigDifference::valueText(d.b));
    message(parent, caption, lines.join(QLatin1Char('\n')), summary.isEmpty() ? Icon::Information : Icon::Warning, Ok);
}

int ModalUi::showWarning(QWidget *parent, const QString &text)
{
    return message(parent, kWarningCaption, text, Icon::Warning, Ok);
}

int ModalUi::showError(QWidget *parent, const QString &text)
{
    return message(parent, kErrorCaption, text, Icon::Error, Ok);
}

// The headless fallback is a function-local static, made only on the first call that finds neither
// pointer set.
ModalUi &modalUi()
{
    if (installed)
        return *installed;
    if (defaultUi)
        return *defaultUi;
    static HeadlessModalUi headless;
    return headless;
}

// Passing nullptr makes modalUi() fall back to the default UI, or to the headless one when no
// default was set.
void setModalUi(ModalUi *ui)
{
    installed = ui;
}

void setDefaultModalUi(ModalUi *ui)
{
    defaultUi = ui;
}

} // namespace aviary
