/*
 * Turns each observer call into a short text line appended to events, and keeps the last image and
 * a count of images beside them. A test can pull out the lines of one kind with with().
 * showMessage records its line before it calls the onMessage hook, so the hook already finds that
 * message in events.
 */
#include "RecordingObserver.h"

namespace aviary::testing {

void RecordingObserver::showMessage(const QString &text, MessageKind kind)
{
    record((kind == MessageKind::Error ? "error:" : "message:") + text);
    if (onMessage)
        onMessage(text);
}

void RecordingObserver::imageReceived(const QByteArray &plainImage)
{
    image = plainImage;
    ++imagesReceived;
    record(QStringLiteral("image:%1").arg(plainImage.size()));
}

// Gives each end reason a fixed name for the "ended:" line; a value outside the listed cases
// yields "?".
QString RecordingObserver::endName(FirmwareEnd reason)
{
    switch (reason) {
    case FirmwareEnd::Completed: return QStringLiteral("Completed");
    case FirmwareEnd::Refused: return QStringLiteral("Refused");
    case FirmwareEnd::Damaged: return QStringLiteral("Damaged");
    case FirmwareEnd::Closed: return QStringLiteral("Closed");
    case FirmwareEnd::DeviceReset: return QStringLiteral("DeviceReset");
    case FirmwareEnd::LineLost: return QStringLiteral("LineLost");
    case FirmwareEnd::Cancelled: return QStringLiteral("Cancelled");
    }
    return QStringLiteral("?");
}

void RecordingObserver::firmwareEnded(FirmwareEnd reason) { record("ended:" + endName(reason)); }

QStringList RecordingObserver::with(const QString &prefix) const
{
    QStringList out;
    for (const QString &e : events)
        if (e.startsWith(prefix))
            out.append(e.mid(prefix.size()));
    return out;
}

} // namespace aviary::testing
