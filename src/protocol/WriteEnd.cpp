#include "WriteEnd.h"

#include <QStringList>

namespace aviary {

namespace {

QString partsText(int first, int last)
{
    return first == last ? QStringLiteral("part %1").arg(first) : QStringLiteral("parts %1–%2").arg(first).arg(last);
}

// Nothing past the confirmed parts reached the device.
QString certainLine(const WriteEnd &end)
{
    if (!end.answeredPerPart)
        return QStringLiteral("The configuration was not written; nothing was written");
    const int failed = end.confirmed + 1;
    const QString kept = end.confirmed == 0   ? QStringLiteral("nothing was written")
                         : end.confirmed == 1 ? QStringLiteral("part 1 stays written in the device")
                                              : QStringLiteral("parts 1 to %1 stay written in the device")
                                                    .arg(end.confirmed);
    return QStringLiteral("Part %1 of the configuration was not written; %2").arg(failed).arg(kept);
}

} // namespace

QString WriteEnd::line() const
{
    if (refused || sent <= confirmed)
        return certainLine(*this);
    const QString what = answeredPerPart ? QStringLiteral("Part %1 of the configuration was not confirmed").arg(confirmed + 1)
                                         : QStringLiteral("The configuration was not confirmed");
    const QString advice = QStringLiteral("read it back or write again");
    if (confirmed == 0 && sent >= parts)
        return QStringLiteral("%1; the device may hold the new configuration or the old one; %2").arg(what, advice);
    QStringList holds;
    if (confirmed > 0)
        holds << QStringLiteral("holds %1 of the new configuration").arg(partsText(1, confirmed));
    holds << QStringLiteral("may hold %1 of the new %2")
                 .arg(partsText(confirmed + 1, sent), confirmed > 0 ? QStringLiteral("one") : QStringLiteral("configuration"));
    if (sent < parts)
        holds << QStringLiteral("%1%2 of the old").arg(confirmed > 0 ? QStringLiteral("holds ") : QString(),
                                                      partsText(sent + 1, parts));
    const QString last = holds.takeLast();
    return QStringLiteral("%1; the device %2 and %3; %4").arg(what, holds.join(QStringLiteral(", ")), last, advice);
}

QString earlyAnswerLine(int part)
{
    return QStringLiteral("A \"CfgOK\" came before %1 had gone out; it answers nothing")
        .arg(part > 0 ? QStringLiteral("part %1").arg(part) : QStringLiteral("the configuration"));
}

} // namespace aviary
